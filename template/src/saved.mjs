// A saved copy of the page: "save page" and MHTML write the document as it
// stands, so the data block must stay in it, and a copy opens with the views
// of the moment already drawn, which the script draws afresh.
import { $ } from './dom.mjs';

const LENGTH = 'data-length';

// Puts the block's text back into its element, in the pieces the parser
// handed over (the strings are shared with the text nodes, not copied), and
// notes its length: a serialised copy has the element's end tag and the
// document's after it, which the length tells from the block.
export function keepBlock(block, chunks) {
  let length = 0;
  for (const c of chunks) { block.appendChild(document.createTextNode(c)); length += c.length; }
  block.setAttribute(LENGTH, length);
  // MHTML leaves out elements marked hidden; the style hides it as well.
  block.removeAttribute('hidden');
}
// The pieces of a block that a saved copy holds, cut to the noted length.
export function cutToLength(block, chunks) {
  const want = Number(block.getAttribute(LENGTH));
  if (!block.hasAttribute(LENGTH) || !(want >= 0)) return chunks;
  const out = [];
  let left = want;
  for (const c of chunks) {
    if (left <= 0) break;
    out.push(c.length <= left ? c : c.slice(0, left));
    left -= c.length;
  }
  return out;
}
// Empties what the views fill, for a copy that was saved with them drawn.
export function clearDrawn() {
  for (const id of ['stats', 'legend', 'crumbs', 'summary', 'thead', 'qinfo', 'tmlist', 'damage', 'linknote']) {
    const e = $(id);
    if (e) e.textContent = '';
  }
  for (const id of ['list', 'tree']) {
    const host = $(id);
    if (!host) continue;
    for (let n = host.lastElementChild; n; ) { const prev = n.previousElementSibling; if (!n.classList.contains('vspace')) n.remove(); n = prev; }
  }
  for (const e of document.querySelectorAll('.panes, body > .notice')) e.remove();
}
