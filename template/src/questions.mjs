// The questions people open a snapshot for: the largest files and folders of
// the tree or of a folder, filters by size, time, kind and extension that go
// with the search, and totals per kind and per extension. The results show
// in the listing as search results do; this module decides which items they
// are and in what order, and draws its own controls.
import { ZH, T, fmtInt, fmtSize, fmtBytes } from './i18n.mjs';
import { $, el } from './dom.mjs';
import { Ranks, sortResults } from './ranks.mjs';
import { kindOf } from './treemap.mjs';

const Q = ZH ? {
  largest: '最大的项', largestTip: '列出当前文件夹（含子文件夹）中最大的文件和文件夹',
  largestIn: '最大的项，位于', filters: '筛选', filtersTip: '按大小、修改时间、类型和扩展名筛选',
  totals: '类型统计', totalsTip: '当前文件夹（含子文件夹）中每种类型和扩展名的文件数与大小',
  size: '大小', time: '修改时间', kind: '类型', ext: '扩展名', anyKind: '全部类型', min: '最小，如 10 MB', max: '最大',
  extHint: '如 jpg png', reset: '清除筛选', filtered: '已筛选',
  show: ['文件夹在前', '混合排列', '仅文件', '仅文件夹'],
  byKind: '按类型', byExt: '按扩展名', count: '文件数', bytes: '大小', noExt: '（无扩展名）', totalsOf: '统计范围：',
  totalsNote: function (n) { return '另有 ' + n + ' 种扩展名'; },
} : {
  largest: 'Largest', largestTip: 'The largest files and folders in this folder and its subfolders',
  largestIn: 'Largest in', filters: 'Filters', filtersTip: 'Filter by size, modification time, kind and extension',
  totals: 'Totals', totalsTip: 'Files and bytes per kind and per extension in this folder and its subfolders',
  size: 'Size', time: 'Modified', kind: 'Kind', ext: 'Extension', anyKind: 'Any kind', min: 'min, e.g. 10 MB', max: 'max',
  extHint: 'e.g. jpg png', reset: 'Clear filters', filtered: 'Filtered',
  show: ['Folders first', 'Mixed', 'Files only', 'Folders only'],
  byKind: 'By kind', byExt: 'By extension', count: 'Files', bytes: 'Size', noExt: '(no extension)', totalsOf: 'Totals for ',
  totalsNote: function (n) { return n + ' more extensions'; },
};
export const SHOW_MODES = ['first', 'mixed', 'files', 'folders'];
const UNIT = { '': 1, k: 1024, m: 1048576, g: 1073741824, t: 1099511627776, p: 1125899906842624 };

// "10 MB", "1.5g", "500 KiB", "2048": bytes, or NaN; empty is null.
export function parseSize(s) {
  s = s.trim();
  if (!s) return null;
  const r = /^(\d+(?:[.,]\d+)?|[.,]\d+)\s*([kmgtp]?)(?:i?b)?$/i.exec(s);
  return r ? Math.round(parseFloat(r[1].replace(',', '.')) * UNIT[r[2].toLowerCase()]) : NaN;
}
// "2023-05-01" as the number timeKey gives for its first second; plus one
// day when next is set (an inclusive "to" date ends there).
function dayKey(s, next) {
  const r = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(s || '');
  if (!r) return null;
  const day = new Date(Date.UTC(+r[1], +r[2] - 1, +r[3] + (next ? 1 : 0)));
  return (((day.getUTCFullYear() * 13 + day.getUTCMonth() + 1) * 32 + day.getUTCDate()) * 24) * 3600;
}

export class Questions {
  // changed(largest) runs the query again; largest is true when the view of
  // the largest items was just asked for.
  constructor(m, search, compare, current, changed) {
    this.m = m; this.search = search; this.compare = compare; this.current = current; this.changed = changed;
    this.ranks = new Ranks(m, search);
    this.largestOf = -1; // the folder whose largest items are shown, or -1
    this.show = 'first';
    this.f = { min: null, max: null, from: null, to: null, kind: -1, exts: null };
    this.ext = null; // per file: its extension's number in extNames
    this.extNames = null; this.extKind = null;
    this.build();
  }

  // ------------------------------------------------------------ state

  active() { return this.largestOf >= 0 || this.filtering(); }
  filtering() {
    const f = this.f;
    return f.min !== null || f.max !== null || f.from !== null || f.to !== null || f.kind >= 0 || f.exts !== null;
  }
  reset() {
    this.largestOf = -1;
    this.show = 'first';
    this.f = { min: null, max: null, from: null, to: null, kind: -1, exts: null };
    ['fmin', 'fmax', 'ffrom', 'fto', 'fext'].forEach(function (id) { $(id).value = ''; $(id).classList.remove('bad'); });
    $('fkind').value = '-1';
    this.drawButtons();
  }

  // The results for the query q (may be empty): the search's, or every item
  // of the folder whose largest items are shown, or of the whole tree; then
  // the filters and the files/folders choice.
  results(q) {
    const m = this.m, nf = m.nf;
    let items;
    if (q.trim()) items = this.search.run(q);
    else items = this.subtree(this.largestOf >= 0 ? this.largestOf : 0);
    if (q.trim() && this.largestOf > 0) items = this.within(items, this.largestOf);
    const f = this.f, show = this.show, filtering = this.filtering();
    if (!filtering && (show === 'first' || show === 'mixed')) return items;
    const times = f.from !== null || f.to !== null ? this.ranks.timeKeys() : null;
    if (f.kind >= 0 || f.exts) this.extensions();
    const out = new Int32Array(items.length);
    let n = 0;
    for (let i = 0; i < items.length; i++) {
      const c = items[i], dir = c < 0;
      if (dir ? show === 'files' : show === 'folders') continue;
      if (filtering) {
        const size = dir ? m.totSize[~c] : m.fileSize[c];
        if (f.min !== null && size < f.min) continue;
        if (f.max !== null && size > f.max) continue;
        if (times) {
          const t = times[dir ? nf + ~c : c];
          if (t < 0 || (f.from !== null && t < f.from) || (f.to !== null && t >= f.to)) continue;
        }
        if (f.kind >= 0 && (dir ? 0 : this.extKind[this.ext[c]]) !== f.kind) continue;
        if (f.exts && (dir || !f.exts.has(this.extNames[this.ext[c]]))) continue;
      }
      out[n++] = c;
    }
    return out.subarray(0, n);
  }
  // Every item below folder d (d itself not), folders first, each group in
  // catalogue order.
  subtree(d) {
    const m = this.m, dirs = [], stack = [d];
    while (stack.length) {
      const x = stack.pop();
      for (let k = m.childStart[x + 1] - 1; k >= m.childStart[x]; k--) { dirs.push(m.childList[k]); stack.push(m.childList[k]); }
    }
    dirs.sort(function (a, b) { return a - b; });
    let files = 0;
    const all = d === 0;
    if (all) files = m.nf; else { files = m.fileStart[d + 1] - m.fileStart[d]; for (const x of dirs) files += m.fileStart[x + 1] - m.fileStart[x]; }
    const out = new Int32Array(dirs.length + files);
    let k = 0;
    for (const x of dirs) out[k++] = ~x;
    if (all) { for (let f = 0; f < m.nf; f++) out[k++] = f; return out; }
    const spans = [d].concat(dirs);
    spans.sort(function (a, b) { return m.fileStart[a] - m.fileStart[b]; });
    for (const x of spans) for (let f = m.fileStart[x]; f < m.fileStart[x + 1]; f++) out[k++] = f;
    return out;
  }
  within(items, d) {
    const m = this.m, inside = new Uint8Array(m.nd);
    inside[d] = 1;
    for (let i = 0; i < m.orderLen; i++) { const x = m.order[i]; if (x !== d && m.parent[x] >= 0 && inside[m.parent[x]]) inside[x] = 1; }
    return items.filter(function (c) { return c < 0 ? ~c !== d && inside[~c] : inside[m.fileDir[c]]; });
  }
  sort(items, key, desc) {
    if (!key) return items;
    return sortResults(this.m, this.ranks, items, key, desc, this.show === 'first' ? 'first' : 'mixed', this.compare);
  }
  // The orders take a moment on a large tree: built a step at a time while
  // the page is idle, so that a keystroke waits for one step at most.
  prepare() {
    const r = this.ranks, keys = ['size', 'name', 'time', 'folder'];
    const timings = window.ostrivelTimings || {};
    let key = null, g = null, spent = 0;
    const next = function () {
      if (!g) {
        if (!keys.length) { timings.ordersReady = performance.now(); return; }
        key = keys.shift(); g = r.steps(key); spent = 0;
      }
      const t = performance.now();
      if (g.next().done) g = null;
      spent += performance.now() - t;
      if (!g) timings['order_' + key] = spent;
      setTimeout(next, 0);
    };
    setTimeout(next, 0);
  }
  // Each file's extension (folded, after the last "." that is not the
  // name's first character) and each extension's kind.
  extensions() {
    if (this.ext) return;
    const S = this.search, m = this.m, nf = m.nf;
    S.build();
    const hay = S.hay, starts = S.starts, ext = new Int32Array(nf), ids = new Map(), names = [''], kinds = [7];
    ids.set('', 0);
    for (let f = 0; f < nf; f++) {
      const s = starts[f], e = starts[f + 1] - 1, dot = hay.lastIndexOf('.', e - 1);
      let id = 0;
      if (dot > s) {
        const x = hay.slice(dot + 1, e);
        id = ids.get(x);
        if (id === undefined) { id = names.length; ids.set(x, id); names.push(x); kinds.push(kindOf(m, f)); }
      }
      ext[f] = id;
    }
    this.ext = ext; this.extNames = names; this.extKind = Uint8Array.from(kinds);
  }

  // ------------------------------------------------------------ controls

  build() {
    const self = this;
    // Narrow windows show the icons alone: the label stays the button's name.
    [['largest', Q.largest, Q.largestTip], ['filterbtn', Q.filters, Q.filtersTip], ['totalsbtn', Q.totals, Q.totalsTip]].forEach(function (b) {
      const button = $(b[0]);
      button.lastChild.textContent = b[1];
      button.setAttribute('aria-label', b[1]);
      button.title = b[2];
    });
    // The panels are regions of their own, named as their buttons.
    $('filters').setAttribute('aria-label', Q.filters);
    $('totals').setAttribute('aria-label', Q.totals);
    $('largest').addEventListener('click', function () {
      self.largestOf = self.current();
      self.show = 'mixed';
      self.drawButtons();
      self.changed(true);
    });
    const toggle = function (id, other) {
      const open = $(id).hidden;
      $(id).hidden = !open;
      $(other).hidden = true;
      $('askpanel').hidden = $('filters').hidden && $('totals').hidden;
      self.drawButtons();
      if (id === 'totals' && open) self.drawTotals();
    };
    $('filterbtn').addEventListener('click', function () { toggle('filters', 'totals'); });
    $('totalsbtn').addEventListener('click', function () { toggle('totals', 'filters'); });

    const box = $('filters');
    const field = function (label, inputs) {
      const g = el('label', 'fgroup');
      g.appendChild(el('span', 'flbl', label));
      inputs.forEach(function (x, i) { if (i) g.appendChild(el('span', 'fdash', '\u2013')); g.appendChild(x); });
      box.appendChild(g);
    };
    const input = function (id, type, hint) {
      const x = el('input', 'finput');
      x.id = id; x.type = type; x.autocomplete = 'off'; x.spellcheck = false;
      if (hint) x.placeholder = hint;
      // Text answers as it is typed and not again when it loses the focus: a
      // new answer then would redraw the summary under a click in progress.
      if (type === 'text') x.addEventListener('input', function () { self.readFilters(true); });
      else x.addEventListener('change', function () { self.readFilters(); });
      return x;
    };
    field(Q.size, [input('fmin', 'text', Q.min), input('fmax', 'text', Q.max)]);
    field(Q.time, [input('ffrom', 'date'), input('fto', 'date')]);
    const kind = el('select', 'finput');
    kind.id = 'fkind';
    const any = el('option', '', Q.anyKind);
    any.value = '-1';
    kind.appendChild(any);
    T.kinds.forEach(function (k, i) { const o = el('option', '', k); o.value = String(i); kind.appendChild(o); });
    kind.addEventListener('change', function () { self.readFilters(); });
    field(Q.kind, [kind]);
    field(Q.ext, [input('fext', 'text', Q.extHint)]);
    const clear = el('button', 'btn freset', Q.reset);
    clear.type = 'button';
    clear.id = 'freset';
    clear.addEventListener('click', function () {
      const largest = self.largestOf, show = self.show;
      self.reset();
      self.largestOf = largest; self.show = show;
      self.changed(false);
    });
    box.appendChild(clear);
  }
  // typing: only a change of the values runs the query again; quiet: never.
  readFilters(typing, quiet) {
    const f = this.f, before = JSON.stringify(f, function (k, v) { return v instanceof Set ? [...v] : v; });
    const size = function (id) {
      const v = parseSize($(id).value);
      $(id).classList.toggle('bad', Number.isNaN(v));
      return Number.isNaN(v) ? null : v;
    };
    f.min = size('fmin'); f.max = size('fmax');
    f.from = dayKey($('ffrom').value, false); f.to = dayKey($('fto').value, true);
    f.kind = +$('fkind').value;
    const exts = $('fext').value.split(/[\s,;]+/).map(function (x) { return x.replace(/^\*?\./, '').normalize('NFC').toUpperCase().toLowerCase(); }).filter(Boolean);
    f.exts = exts.length ? new Set(exts) : null;
    this.drawButtons();
    if (quiet) return;
    if (JSON.stringify(f, function (k, v) { return v instanceof Set ? [...v] : v; }) !== before || !typing) this.changed(false);
  }
  drawButtons() {
    $('filterbtn').classList.toggle('on', this.filtering() || !$('filters').hidden);
    $('filterbtn').setAttribute('aria-expanded', String(!$('filters').hidden));
    $('totalsbtn').classList.toggle('on', !$('totals').hidden);
    $('totalsbtn').setAttribute('aria-expanded', String(!$('totals').hidden));
    $('largest').classList.toggle('on', this.largestOf >= 0);
  }

  // What the results are, for the summary above them: the largest items'
  // folder, the filter mark and the choice of files and folders.
  drawSummary(box) {
    const self = this, m = this.m;
    if (this.largestOf >= 0) {
      const c = el('span', 'chip');
      c.appendChild(el('span', 'lbl', Q.largestIn));
      c.appendChild(el('b', '', this.largestOf === 0 ? m.dirPath[0] || T.rootLabel : m.dirName[this.largestOf]));
      c.title = m.dirPath[this.largestOf];
      box.appendChild(c);
    }
    if (this.filtering()) box.appendChild(el('span', 'chip fmark', Q.filtered));
    const seg = el('span', 'seg');
    seg.id = 'showmode';
    seg.setAttribute('role', 'radiogroup');
    SHOW_MODES.forEach(function (mode, i) {
      const b = el('button', '', Q.show[i]);
      b.type = 'button';
      b.dataset.mode = mode;
      b.setAttribute('role', 'radio');
      b.setAttribute('aria-checked', String(self.show === mode));
      b.addEventListener('click', function () { if (self.show !== mode) { self.show = mode; self.changed(false); } });
      seg.appendChild(b);
    });
    box.appendChild(seg);
  }

  // ------------------------------------------------------------ totals

  folderChanged() { if (!$('totals').hidden) this.drawTotals(); }
  // Count and bytes per kind and per extension of the files in the current
  // folder and its subfolders.
  totals(d) {
    this.extensions();
    const m = this.m, ext = this.ext, ne = this.extNames.length;
    const count = new Float64Array(ne), bytes = new Float64Array(ne), stack = [d];
    while (stack.length) {
      const x = stack.pop();
      for (let f = m.fileStart[x]; f < m.fileStart[x + 1]; f++) { count[ext[f]]++; bytes[ext[f]] += m.fileSize[f]; }
      for (let k = m.childStart[x]; k < m.childStart[x + 1]; k++) stack.push(m.childList[k]);
    }
    const kinds = [];
    for (let k = 1; k < T.kinds.length; k++) kinds.push({ kind: k, count: 0, bytes: 0 });
    const exts = [];
    for (let e = 0; e < ne; e++) {
      if (!count[e]) continue;
      const k = kinds[this.extKind[e] - 1];
      k.count += count[e]; k.bytes += bytes[e];
      exts.push({ ext: this.extNames[e], kind: this.extKind[e], count: count[e], bytes: bytes[e] });
    }
    const big = function (a, b) { return b.bytes - a.bytes || b.count - a.count; };
    return { kinds: kinds.filter(function (k) { return k.count; }).sort(big), exts: exts.sort(big) };
  }
  drawTotals() {
    const self = this, d = this.current(), t = this.totals(d), box = $('totals');
    box.textContent = '';
    const head = el('div', 'thd');
    head.appendChild(document.createTextNode(Q.totalsOf));
    head.appendChild(el('b', '', d === 0 ? this.m.dirPath[0] || T.rootLabel : this.m.dirName[d]));
    box.appendChild(head);
    const total = this.m.totSize[d];
    const table = function (title, rows, label, kindOfRow, pick) {
      const wrap = el('div', 'ttable');
      const h = el('div', 'trow th');
      [title, Q.count, Q.bytes, ''].forEach(function (s, i) { h.appendChild(el('span', i === 1 || i === 2 ? 'r' : '', s)); });
      wrap.appendChild(h);
      rows.forEach(function (r) {
        const row = el('button', 'trow');
        row.type = 'button';
        const name = el('span', 'tn');
        const sw = el('i');
        sw.style.background = 'var(--tm-' + ['folder', 'image', 'video', 'audio', 'archive', 'doc', 'code', 'other'][kindOfRow(r)] + ')';
        name.appendChild(sw);
        name.appendChild(document.createTextNode(label(r)));
        row.appendChild(name);
        row.appendChild(el('span', 'r num', fmtInt(r.count)));
        const b = el('span', 'r num', fmtSize(r.bytes));
        b.title = fmtBytes(r.bytes);
        row.appendChild(b);
        const bar = el('span', 'tbar');
        bar.appendChild(el('b')).style.width = (total > 0 ? Math.max(1, Math.round(r.bytes / total * 100)) : 0) + '%';
        row.appendChild(bar);
        row.addEventListener('click', function () { pick(r); });
        wrap.appendChild(row);
      });
      return wrap;
    };
    const SHOWN = 40;
    box.appendChild(table(Q.byKind, t.kinds, function (r) { return T.kinds[r.kind]; }, function (r) { return r.kind; }, function (r) {
      $('fkind').value = String(r.kind); $('fext').value = ''; self.openFilters();
    }));
    const extBox = table(Q.byExt, t.exts.slice(0, SHOWN), function (r) { return r.ext ? '.' + r.ext : Q.noExt; }, function (r) { return r.kind; }, function (r) {
      if (!r.ext) return;
      $('fext').value = r.ext; $('fkind').value = '-1'; self.openFilters();
    });
    if (t.exts.length > SHOWN) extBox.appendChild(el('div', 'tmore', Q.totalsNote(fmtInt(t.exts.length - SHOWN))));
    box.appendChild(extBox);
  }
  // A click on a kind or an extension in the totals lists those files here.
  openFilters() {
    $('totals').hidden = true;
    $('filters').hidden = false;
    $('askpanel').hidden = false;
    this.largestOf = this.current();
    this.show = 'files';
    this.readFilters(false, true);
    this.changed(true);
  }
}
