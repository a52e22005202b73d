// Every item of the tree (files and folders together) in the order of each
// column, built once, so that sorting any set of results is one walk along
// an order rather than a comparator sort over millions. An item here is a
// number u: a file f is f, a folder d is nf + d.
//
// The orders come from stable radix sorts over 16-bit digits of numeric keys
// (sizes, times, folder ranks), and for names over the folded names of the
// search index, their first NAME_UNITS code units by radix and the rare ties
// beyond them by comparison.
import { DIGIT_0, isDigit } from './chars.mjs';
import { sortItems, itemName, itemSize, itemTime, itemFolder, timeKey } from './model.mjs';

const NAME_UNITS = 12;
const SMALL = 20000; // fewer results than this sort by comparison, as the listing does

// The order of 0..n-1 by 16-bit digits, stable: fill(p, digits) puts the
// digit of pass p (0 the least significant) of every u into digits[u]. A pass
// where every item has the same digit is skipped.
// A generator: it yields after each pass, so that the page can answer in
// between, and returns the order.
function* radix(n, passes, fill) {
  let order = new Int32Array(n), next = new Int32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  const count = new Int32Array(65537), digits = new Uint16Array(n);
  for (let p = 0; p < passes; p++) {
    fill(p, digits);
    count.fill(0);
    for (let u = 0; u < n; u++) count[digits[u] + 1]++;
    let same = false;
    for (let b = 1; b <= 65536; b++) if (count[b] === n) { same = true; break; }
    if (same) continue;
    for (let b = 1; b <= 65536; b++) count[b] += count[b - 1];
    for (let i = 0; i < n; i++) { const u = order[i]; next[count[digits[u]]++] = u; }
    const t = order; order = next; next = t;
    yield;
  }
  return order;
}
// The order by non-negative whole numbers below 2^64 (exact below 2^53).
function* byNumbers(keys) {
  const n = keys.length, lo = new Uint32Array(n), hi = new Uint32Array(n);
  for (let i = 0; i < n; i++) { const k = keys[i]; lo[i] = k % 4294967296; hi[i] = Math.floor(k / 4294967296); }
  return yield* radix(n, 4, function (p, digits) {
    const w = p < 2 ? lo : hi, shift = p & 1 ? 16 : 0;
    for (let u = 0; u < n; u++) digits[u] = (w[u] >>> shift) & 0xffff;
  });
}

// The same number as timeKey, read in place from the record text.
function timeKeyIn(text, from, to) {
  let a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, k = 0, seen = false, v = 0;
  for (let i = from; i < to && k < 6; i++) {
    const ch = text.charCodeAt(i);
    if (isDigit(ch)) { v = v * 10 + (ch - DIGIT_0); seen = true; continue; }
    if (!seen) continue;
    if (k === 0) a = v; else if (k === 1) b = v; else if (k === 2) c = v; else if (k === 3) d = v; else if (k === 4) e = v; else f = v;
    k++; v = 0; seen = false;
  }
  if (seen && k < 6) { if (k === 0) a = v; else if (k === 1) b = v; else if (k === 2) c = v; else if (k === 3) d = v; else if (k === 4) e = v; else f = v; k++; }
  if (k === 0) return -1;
  return ((((a * 13 + b) * 32 + c) * 24 + d) * 60 + e) * 60 + f;
}

export class Ranks {
  constructor(m, search) {
    this.m = m; this.search = search; this.n = m.nf + m.nd;
    this.orders = {}; this.times = null; this.running = {};
  }
  // Modification times as numbers that sort by time, -1 where unknown.
  timeKeys() {
    if (!this.times) { const g = this.timeSteps(); while (!g.next().done); }
    return this.times;
  }
  *timeSteps() {
    if (this.times) return this.times;
    const M = this.m, nf = M.nf, t = new Float64Array(this.n);
    let piece = -1, text = null;
    for (let f = 0; f < nf; f++) {
      if (M.filePiece[f] !== piece) { piece = M.filePiece[f]; text = M.pieces[piece]; }
      const e = M.entryStop[f];
      t[f] = timeKeyIn(text, text.lastIndexOf('*', e - 1) + 1, e);
      if ((f & 0x3ffff) === 0x3ffff) yield;
    }
    for (let d = 0; d < M.nd; d++) t[nf + d] = timeKeyIn(M.dirTime[d], 0, M.dirTime[d].length);
    return (this.times = t);
  }
  // The order of every item by the column key, built now if need be.
  order(key) {
    if (key === 'share') key = 'size';
    const g = this.steps(key);
    while (!g.next().done);
    return this.orders[key];
  }
  // The same, a step at a time: the steps already taken for key count.
  steps(key) {
    if (key === 'share') key = 'size';
    if (!this.running[key]) this.running[key] = this.build(key);
    return this.running[key];
  }
  *build(key) {
    if (this.orders[key]) return;
    const M = this.m, nf = M.nf, n = this.n;
    let order;
    if (key === 'size') {
      const keys = new Float64Array(n);
      for (let f = 0; f < nf; f++) keys[f] = M.fileSize[f];
      keys.set(M.totSize, nf);
      order = yield* byNumbers(keys);
    } else if (key === 'time') {
      const t = yield* this.timeSteps(), keys = new Float64Array(n);
      for (let u = 0; u < n; u++) keys[u] = t[u] + 1;
      order = yield* byNumbers(keys);
    } else if (key === 'files') {
      const keys = new Float64Array(n);
      for (let d = 0; d < M.nd; d++) keys[nf + d] = M.totFiles[d] + 1;
      order = yield* byNumbers(keys);
    } else if (key === 'folder') {
      const dirs = new Int32Array(M.nd);
      for (let d = 0; d < M.nd; d++) dirs[d] = d;
      const paths = M.dirPath;
      Array.prototype.sort.call(dirs, function (a, b) { return paths[a] < paths[b] ? -1 : paths[a] > paths[b] ? 1 : a - b; });
      const rank = new Float64Array(M.nd);
      for (let i = 0; i < M.nd; i++) rank[dirs[i]] = i;
      const keys = new Float64Array(n);
      for (let u = 0; u < n; u++) keys[u] = rank[itemFolder(M, u < nf ? u : ~(u - nf))];
      order = yield* byNumbers(keys);
    } else {
      order = yield* this.byName();
    }
    this.orders[key] = order;
  }
  // By folded name: the root first (it has no line in the index), then
  // radix over the first code units, then ties compared in full.
  *byName() {
    const S = this.search;
    S.build();
    const M = this.m, nf = M.nf, hay = S.hay, starts = S.starts, n = this.n;
    // Index entry of item u: files keep their number, folder d is nf + d - 1.
    const start = new Int32Array(n), len = new Int32Array(n);
    for (let u = 0; u < n; u++) {
      if (u === nf) { start[u] = 0; len[u] = 0; continue; } // the root
      const e = u < nf ? u : u - 1;
      start[u] = starts[e]; len[u] = starts[e + 1] - 1 - starts[e];
    }
    const order = yield* radix(n, NAME_UNITS, function (p, digits) {
      const j = NAME_UNITS - 1 - p;
      for (let u = 0; u < n; u++) digits[u] = j < len[u] ? hay.charCodeAt(start[u] + j) : 0;
    });
    // Names longer than the units sorted so far, alike in those units: ties
    // to break by the rest of the name.
    let i = 0;
    while (i < n) {
      const a = order[i];
      let j = i + 1;
      if (len[a] > NAME_UNITS) {
        const head = hay.substr(start[a], NAME_UNITS);
        while (j < n && len[order[j]] > NAME_UNITS && hay.startsWith(head, start[order[j]])) j++;
      }
      if (j - i > 1) {
        const run = [];
        for (let k = i; k < j; k++) run.push({ u: order[k], s: hay.substr(start[order[k]], len[order[k]]) });
        run.sort(function (x, y) { return x.s < y.s ? -1 : x.s > y.s ? 1 : x.u - y.u; });
        for (let k = i; k < j; k++) order[k] = run[k - i].u;
      }
      if ((i >> 18) !== (j >> 18)) yield;
      i = j;
    }
    return order;
  }
}

// The items in the order of a column. mode "first" puts the folders before
// the files, "mixed" ranks them together. Few items sort by comparison, with
// the collation (compare) for names; many walk the column's order once.
export function sortResults(m, ranks, items, key, desc, mode, compare) {
  const n = items.length;
  if (n < SMALL) {
    if (mode === 'first') return sortItems(m, items, key, desc, false, compare);
    return mixedSort(m, items, key, desc, compare);
  }
  const nf = m.nf, mark = new Uint8Array(ranks.n), order = ranks.order(key);
  let dirs = 0;
  for (let i = 0; i < n; i++) { const c = items[i]; if (c < 0) { mark[nf + ~c] = 1; dirs++; } else mark[c] = 1; }
  const out = new Int32Array(n);
  let fi = mode === 'first' ? dirs : 0, di = 0;
  const total = order.length;
  for (let i = 0; i < total; i++) {
    const u = order[desc ? total - 1 - i : i];
    if (!mark[u]) continue;
    if (u < nf) out[mode === 'first' ? fi++ : di++] = u;
    else out[di++] = ~(u - nf);
  }
  return out;
}

// The column's value of an item, as sortItems compares it.
function valueOf(m, code, key) {
  if (key === 'name') return itemName(m, code);
  if (key === 'folder') return m.dirPath[itemFolder(m, code)];
  if (key === 'time') return timeKey(itemTime(m, code));
  if (key === 'files') return code < 0 ? m.totFiles[~code] : -1;
  return itemSize(m, code);
}
// A comparison sort that ranks files and folders together: each group
// sorted as sortItems does, then merged by the same rule (a tie keeps the
// folder first).
function mixedSort(m, items, key, desc, compare) {
  const dirs = [], files = [];
  for (let i = 0; i < items.length; i++) (items[i] < 0 ? dirs : files).push(items[i]);
  const a = sortItems(m, Int32Array.from(dirs), key, desc, false, compare);
  const b = sortItems(m, Int32Array.from(files), key, desc, false, compare);
  const text = key === 'name' || key === 'folder', sign = desc ? -1 : 1;
  const out = new Int32Array(items.length);
  let i = 0, j = 0, k = 0;
  while (i < a.length && j < b.length) {
    const x = valueOf(m, a[i], key), y = valueOf(m, b[j], key);
    const r = (text ? compare(x, y) : x - y) * sign;
    out[k++] = r <= 0 ? a[i++] : b[j++];
  }
  while (i < a.length) out[k++] = a[i++];
  while (j < b.length) out[k++] = b[j++];
  return out;
}
