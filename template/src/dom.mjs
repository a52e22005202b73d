// Small helpers for building the page's elements.
import { hasControl, controlPicture, isControl } from './names.mjs';

export const $ = function (id) { return document.getElementById(id); };
export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}
// Puts a name or a title into the element as text. A control character stays
// in the text (its textContent, a copy and the CSV carry the real character)
// and is drawn as its picture.
export function setText(node, text) {
  if (!hasControl(text)) { node.textContent = text; return; }
  node.textContent = '';
  let from = 0;
  for (let k = 0; k < text.length; k++) {
    const c = text.charCodeAt(k);
    if (!isControl(c)) continue;
    if (k > from) node.appendChild(document.createTextNode(text.slice(from, k)));
    const mark = el('span', 'cc');
    mark.dataset.c = String.fromCharCode(controlPicture(c));
    mark.appendChild(el('b', '', text[k]));
    node.appendChild(mark);
    from = k + 1;
  }
  if (from < text.length) node.appendChild(document.createTextNode(text.slice(from)));
}
