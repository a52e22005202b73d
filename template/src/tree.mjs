// The folder tree: which folders are open, the rows that this makes, and the
// virtual list that shows them.
import { T, fmtSize } from './i18n.mjs';
import { $, el, setText } from './dom.mjs';
import { visibleName } from './names.mjs';
import { VList } from './vlist.mjs';
import { hasChildren } from './model.mjs';
import { markSize } from './marks.mjs';

const ROW_HEIGHT = 28;
const STEP = 14, NARROW_STEP = 4;
const TWISTY = '<svg viewBox="0 0 10 10"><path d="M3 1.5 7 5 3 8.5" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>';

// The root's name as the page shows it: its path, or a label when it has none.
export function rootLabel(m) { return m.dirName[0] || T.rootLabel; }

export class FolderTree {
  // current() is the folder shown in the listing.
  constructor(m, current) {
    this.m = m;
    this.current = current;
    this.expanded = new Uint8Array(m.nd);
    this.expanded[0] = 1;
    this.rows = null;
    this.rowCount = 0;
    this.list = new VList($('tree'), ROW_HEIGHT, () => this.makeRow(), (r, i) => this.fillRow(r, i));
    this.width = this.list.host.clientWidth;
  }
  get host() { return this.list.host; }
  get active() { return this.list.active; }
  set active(i) { this.list.active = i; }
  get rowHeight() { return ROW_HEIGHT; }
  folderAt(i) { return this.rows[i]; }
  draw() { this.list.draw(); }
  rowOf(node) { return this.list.rowOf(node); }
  scrollTo(i) { this.list.scrollTo(i, false); }

  rebuild() {
    const m = this.m, out = this.rows && this.rows.length >= m.nd ? this.rows : new Int32Array(m.nd), stack = [0];
    let n = 0;
    while (stack.length) {
      const d = stack.pop();
      out[n++] = d;
      if (this.expanded[d]) for (let k = m.childStart[d + 1] - 1; k >= m.childStart[d]; k--) stack.push(m.childList[k]);
    }
    this.rows = out; this.rowCount = n;
    this.list.setCount(n);
  }
  indexOf(d) {
    for (let i = 0; i < this.rowCount; i++) if (this.rows[i] === d) return i;
    return -1;
  }
  makeRow() {
    const r = el('div', 'vrow');
    r.setAttribute('role', 'treeitem');
    r.appendChild(el('span', 'ind'));
    const tw = el('span', 'tw');
    tw.innerHTML = TWISTY; // fixed markup of our own
    r.appendChild(tw);
    r.appendChild(el('span', 'ico folder'));
    r.appendChild(el('span', 'nm'));
    r.appendChild(el('span', 'sz num'));
    return r;
  }
  fillRow(r, i) {
    const m = this.m, d = this.rows[i], c = r.childNodes, leaf = !hasChildren(m, d), cur = this.current();
    // Full steps while there is room, then narrow ones; below those, the
    // level number (drawn at the end of the indentation) shows the depth.
    const depth = m.depth[d], room = Math.max(0, this.width - 150), full = Math.floor(room * 0.75 / STEP);
    const indent = (depth <= full ? depth * STEP : Math.min(room, full * STEP + (depth - full) * NARROW_STEP)) + 6;
    c[0].style.width = indent + 'px';
    if (depth > full) c[0].dataset.level = depth + 1; else delete c[0].dataset.level;
    c[1].className = 'tw' + (leaf ? ' leaf' : this.expanded[d] ? ' open' : '');
    setText(c[3], d === 0 ? rootLabel(m) : m.dirName[d]);
    c[4].textContent = fmtSize(m.totSize[d]);
    markSize(c[4], ~d);
    r.title = visibleName(m.dirPath[d]);
    r.classList.toggle('sel', d === cur);
    r.setAttribute('aria-selected', d === cur ? 'true' : 'false');
    r.setAttribute('aria-level', m.depth[d] + 1);
    if (leaf) r.removeAttribute('aria-expanded'); else r.setAttribute('aria-expanded', this.expanded[d] ? 'true' : 'false');
  }
  isOpen(d) { return this.expanded[d] === 1; }
  // Opens, closes (open true or false) or flips the folder's row.
  toggle(d, open) {
    if (!hasChildren(this.m, d)) return;
    // The keyboard cursor stays on its folder while the rows around it move.
    const keep = this.active >= 0 && this.active < this.rowCount ? this.rows[this.active] : this.current();
    this.expanded[d] = open === undefined ? (this.expanded[d] ? 0 : 1) : open ? 1 : 0;
    this.rebuild();
    this.active = this.indexOf(keep);
    if (this.active < 0) this.active = this.indexOf(d);
    this.draw();
  }
  // Opens the folders above d and puts the cursor on its row.
  reveal(d) {
    let changed = false;
    for (let p = this.m.parent[d]; p >= 0; p = this.m.parent[p]) if (!this.expanded[p]) { this.expanded[p] = 1; changed = true; }
    if (changed || !this.rows) this.rebuild();
    this.active = this.indexOf(d);
    if (this.active >= 0) this.list.scrollTo(this.active, false);
  }
}
