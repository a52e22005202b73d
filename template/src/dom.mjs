// Small helpers for building the page's elements.
export const $ = function (id) { return document.getElementById(id); };
export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}
