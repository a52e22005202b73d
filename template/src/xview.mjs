// A second table in place of the listing, for the views that show items of
// other snapshots (the changes since an earlier one, the catalogue's results).
// The view describes its columns and cells; only the rows in view exist.
import { $, el, setText } from './dom.mjs';
import { visibleName } from './names.mjs';
import { VList } from './vlist.mjs';
import { download } from './export.mjs';

const ROW_HEIGHT = 30, MAX_COLS = 7;
const state = { view: null, list: null };

// The view shown, or null: { cols: [{ label, r }], widths, count, cell(i, k)
// giving { t, c, title, ico }, open(i), path(i), csv(), empty }.
export function shownView() { return state.view; }
export function activeRow() { const l = state.list; return l && state.view && l.active >= 0 && l.active < state.view.count ? l.active : -1; }

function makeRow() {
  const r = el('div', 'vrow');
  r.setAttribute('role', 'row');
  for (let k = 0; k < MAX_COLS; k++) {
    const c = el('div', 'cell');
    c.setAttribute('role', 'gridcell');
    c.appendChild(el('span', 'ico'));
    c.appendChild(el('span', 't'));
    r.appendChild(c);
  }
  return r;
}
function fillRow(r, i) {
  const v = state.view, cells = r.childNodes;
  r.classList.toggle('sel', i === state.list.active);
  for (let k = 0; k < MAX_COLS; k++) {
    const c = cells[k];
    if (!v || k >= v.cols.length) { c.style.display = 'none'; continue; }
    c.style.display = '';
    const x = v.cell(i, k);
    c.className = 'cell ' + (x.c || '') + (x.ico ? ' namecell' : '');
    c.firstChild.className = x.ico ? 'ico ' + x.ico : 'ico';
    c.firstChild.style.display = x.ico ? '' : 'none';
    setText(c.lastChild, x.t);
    c.title = x.title !== undefined ? x.title : visibleName(x.t);
  }
}
function ensureList() {
  if (state.list) return state.list;
  const host = $('xlist'), list = state.list = new VList(host, ROW_HEIGHT, makeRow, fillRow);
  const select = function (i, open) {
    const v = state.view;
    if (!v || i < 0 || i >= v.count) return;
    list.active = i;
    list.scrollTo(i, false);
    list.draw();
    if (open) v.open(i);
  };
  host.addEventListener('click', function (e) {
    const i = list.rowOf(e.target);
    const s = window.getSelection && window.getSelection();
    if (i >= 0) select(i, !!e.target.closest('.namecell .t') && !(s && !s.isCollapsed));
  });
  host.addEventListener('dblclick', function (e) { const i = list.rowOf(e.target); if (i >= 0) select(i, true); });
  host.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey || !state.view) return;
    const n = state.view.count, i = list.active, page = Math.max(1, Math.floor(host.clientHeight / ROW_HEIGHT) - 1);
    switch (e.key) {
      case 'ArrowDown': select(Math.min(n - 1, i + 1)); break;
      case 'ArrowUp': select(Math.max(0, i - 1)); break;
      case 'PageDown': select(Math.min(n - 1, i + page)); break;
      case 'PageUp': select(Math.max(0, i - page)); break;
      case 'Home': select(0); break;
      case 'End': select(n - 1); break;
      case 'Enter': select(i, true); break;
      default: return;
    }
    e.preventDefault();
  });
  new ResizeObserver(function () { if (state.view) list.draw(); }).observe(host);
  // The CSV button exports the view shown here instead of the listing.
  document.addEventListener('click', function (e) {
    if (!state.view || !e.target.closest || !e.target.closest('#csv')) return;
    e.stopPropagation();
    const x = state.view.csv();
    download(x.name, x.text);
  }, true);
  return list;
}

export function showView(v) {
  const list = ensureList(), head = $('xhead');
  state.view = v;
  head.textContent = '';
  v.cols.forEach(function (col) { head.appendChild(el('div', col.r ? 'r' : '', col.label)).setAttribute('role', 'columnheader'); });
  $('table').style.setProperty('--xcols', v.widths);
  $('table').classList.add('alt');
  list.setCount(v.count);
  list.active = v.count ? 0 : -1;
  list.host.scrollTop = 0;
  $('xempty').hidden = v.count > 0;
  $('xempty').textContent = v.empty || '';
  list.draw();
}
export function hideView() {
  if (!state.view) return;
  state.view = null;
  $('table').classList.remove('alt');
  $('xempty').hidden = true;
}
export function redrawView() { if (state.view && state.list) state.list.draw(); }

// A short message under the toolbar (what is being read, what went wrong,
// what was copied); empty text takes it away.
let noteTimer = 0;
export function notify(text, sticky) {
  const box = $('toast');
  clearTimeout(noteTimer);
  box.textContent = text;
  box.hidden = !text;
  if (text && !sticky) noteTimer = setTimeout(function () { box.hidden = true; }, 4000);
}
