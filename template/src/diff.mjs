// What changed between two snapshots of one tree: the current page's model m
// and an earlier one o. Folders and files are matched by their path relative
// to each root, so two roots that differ in drive letter or mount point still
// match. Linear in the two trees: a hash table in typed arrays keyed by the
// matched parent folder and the name, names hashed where the records hold
// them (a name written with references is decoded first).
import { AMP } from './chars.mjs';
import { decodeName } from './names.mjs';

export const SAME = 0;
export const ADDED = 1;
export const REMOVED = 2;
export const GREW = 3;
export const SHRANK = 4;

// The name of file f of model x as (keyText, keyFrom, keyTo), and its hash.
let keyText = '', keyFrom = 0, keyTo = 0;
// FNV-1a carries a change only to higher bits; the table indexes by the low
// ones, so the hash is mixed at the end.
function finish(h) {
  h ^= h >>> 16; h = Math.imul(h, 0x85ebca6b); h ^= h >>> 13; h = Math.imul(h, 0xc2b2ae35);
  return h ^ (h >>> 16);
}
function hashText(s, a, b, seed) {
  let h = seed ^ 0x811c9dc5;
  for (let k = a; k < b; k++) h = Math.imul(h ^ s.charCodeAt(k), 16777619);
  return finish(h);
}
function fileKey(x, f, seed) {
  const text = x.pieces[x.filePiece[f]], a = x.nameStart[f], b = x.nameEnd[f];
  let h = seed ^ 0x811c9dc5;
  for (let k = a; k < b; k++) {
    const c = text.charCodeAt(k);
    if (c === AMP) {
      keyText = decodeName(text.slice(a, b)); keyFrom = 0; keyTo = keyText.length;
      return hashText(keyText, 0, keyTo, seed);
    }
    h = Math.imul(h ^ c, 16777619);
  }
  keyText = text; keyFrom = a; keyTo = b;
  return finish(h);
}
function dirKey(x, d, seed) {
  keyText = x.dirName[d]; keyFrom = 0; keyTo = keyText.length;
  return hashText(keyText, 0, keyTo, seed);
}
function sameText(s, a, b, t, c, e) {
  if (b - a !== e - c) return false;
  for (; a < b; a++, c++) if (s.charCodeAt(a) !== t.charCodeAt(c)) return false;
  return true;
}

// Open addressing over n entries of model o: entry i has parent parentOf[i].
class Table {
  constructor(n) {
    let cap = 16;
    while (cap < n * 2) cap *= 2;
    this.mask = cap - 1;
    this.slot = new Int32Array(cap).fill(-1);
    this.hash = new Int32Array(cap);
  }
  add(h, i) {
    let s = h & this.mask;
    while (this.slot[s] >= 0) s = (s + 1) & this.mask;
    this.slot[s] = i; this.hash[s] = h;
  }
  // The first entry with the hash h for which same(i) holds and that is not
  // taken yet, or -1.
  find(h, same, taken) {
    for (let s = h & this.mask; this.slot[s] >= 0; s = (s + 1) & this.mask) {
      const i = this.slot[s];
      if (this.hash[s] === h && !taken[i] && same(i)) return i;
    }
    return -1;
  }
}

// Matches o against m. Returns, for the items of m, the matched item of o or
// -1 (dirOld, fileOld), for the items of o whether m has them (dirHit,
// fileHit) and the folder of m that holds each folder of o's place (dirNew:
// the folder itself, else its nearest matched ancestor), the change of each
// item of m, and the changes under each folder of m.
export function diffModels(m, o) {
  const dirOld = new Int32Array(m.nd).fill(-1), dirHit = new Uint8Array(o.nd);
  const fileOld = new Int32Array(m.nf).fill(-1), fileHit = new Uint8Array(o.nf);
  let i, d, f;
  if (m.nd && o.nd) { dirOld[0] = 0; dirHit[0] = 1; }
  // Folders, from the root down, each under its matched parent.
  const dt = new Table(o.nd);
  for (d = 1; d < o.nd; d++) if (o.parent[d] >= 0) dt.add(dirKey(o, d, o.parent[d]), d);
  for (i = 0; i < m.orderLen; i++) {
    d = m.order[i];
    if (d === 0 || m.parent[d] < 0) continue;
    const p = dirOld[m.parent[d]];
    if (p < 0) continue;
    const h = dirKey(m, d, p), t = keyText, a = keyFrom, b = keyTo;
    const od = dt.find(h, function (j) { return o.parent[j] === p && sameText(t, a, b, o.dirName[j], 0, o.dirName[j].length); }, dirHit);
    if (od >= 0) { dirOld[d] = od; dirHit[od] = 1; }
  }
  // Files, each in its matched folder.
  const ft = new Table(o.nf);
  for (f = 0; f < o.nf; f++) if (dirHit[o.fileDir[f]]) ft.add(fileKey(o, f, o.fileDir[f]), f);
  for (f = 0; f < m.nf; f++) {
    const p = dirOld[m.fileDir[f]];
    if (p < 0) continue;
    const h = fileKey(m, f, p), t = keyText, a = keyFrom, b = keyTo;
    // The probe written out: a million calls of a closure would cost more than the rest.
    for (let s = h & ft.mask; ft.slot[s] >= 0; s = (s + 1) & ft.mask) {
      const j = ft.slot[s];
      if (ft.hash[s] !== h || fileHit[j] || o.fileDir[j] !== p) continue;
      fileKey(o, j, 0);
      if (sameText(t, a, b, keyText, keyFrom, keyTo)) { fileOld[f] = j; fileHit[j] = 1; break; }
    }
  }
  // Where each folder of o stands in m.
  const dirNew = new Int32Array(o.nd).fill(0);
  const oldOf = new Int32Array(o.nd).fill(-1);
  for (d = 0; d < m.nd; d++) if (dirOld[d] >= 0) oldOf[dirOld[d]] = d;
  for (i = 0; i < o.orderLen; i++) {
    d = o.order[i];
    dirNew[d] = oldOf[d] >= 0 ? oldOf[d] : o.parent[d] >= 0 ? dirNew[o.parent[d]] : 0;
  }
  // Changes of the items of m, and counts of every change under each folder.
  const fileChange = new Uint8Array(m.nf), dirChange = new Uint8Array(m.nd), under = new Float64Array(m.nd);
  const kind = function (delta) { return delta > 0 ? GREW : delta < 0 ? SHRANK : SAME; };
  for (f = 0; f < m.nf; f++) {
    const of = fileOld[f];
    fileChange[f] = of < 0 ? ADDED : kind(m.fileSize[f] - o.fileSize[of]);
    if (fileChange[f]) under[m.fileDir[f]]++;
  }
  for (d = 1; d < m.nd; d++) {
    const od = dirOld[d];
    dirChange[d] = od < 0 ? ADDED : kind(m.totSize[d] - o.totSize[od]);
    if (dirChange[d] && m.parent[d] >= 0) under[m.parent[d]]++;
  }
  if (m.nd && o.nd) dirChange[0] = kind(m.totSize[0] - o.totSize[0]);
  for (f = 0; f < o.nf; f++) if (!fileHit[f]) under[dirNew[o.fileDir[f]]]++;
  // A removed folder inside a removed folder is not counted again (nor listed).
  for (d = 1; d < o.nd; d++) if (!dirHit[d] && (o.parent[d] < 0 || dirHit[o.parent[d]])) under[dirNew[o.parent[d] >= 0 ? o.parent[d] : 0]]++;
  for (i = m.orderLen - 1; i > 0; i--) { d = m.order[i]; if (m.parent[d] >= 0) under[m.parent[d]] += under[d]; }
  return { m: m, o: o, dirOld: dirOld, dirHit: dirHit, fileOld: fileOld, fileHit: fileHit, dirNew: dirNew,
    fileChange: fileChange, dirChange: dirChange, under: under };
}

// The size of item code of m before: 0 when it is new.
export function sizeBefore(diff, code) {
  if (code < 0) { const od = diff.dirOld[~code]; return od < 0 ? 0 : diff.o.totSize[od]; }
  const of = diff.fileOld[code];
  return of < 0 ? 0 : diff.o.fileSize[of];
}
export function changeOf(diff, code) { return code < 0 ? diff.dirChange[~code] : diff.fileChange[code]; }

// The changed items under folder d of m (its subtree), each as side (0: m,
// 1: o) and item code: what is new, grown or shrunk in m, what m no longer
// has from o. Largest change first.
export function changesUnder(diff, d) {
  const m = diff.m, o = diff.o;
  // Preorder numbers tell in O(1) whether a folder is in d's subtree.
  const inside = new Uint8Array(m.nd);
  inside[d] = 1;
  for (let i = 0; i < m.orderLen; i++) { const x = m.order[i]; if (x !== d && m.parent[x] >= 0 && inside[m.parent[x]]) inside[x] = 1; }
  const side = [], code = [], delta = [];
  const put = function (s, c, v) { side.push(s); code.push(c); delta.push(v); };
  let f, x;
  for (f = 0; f < m.nf; f++) if (diff.fileChange[f] && inside[m.fileDir[f]]) put(0, f, m.fileSize[f] - sizeBefore(diff, f));
  for (x = 1; x < m.nd; x++) if (x !== d && diff.dirChange[x] && inside[x]) put(0, ~x, m.totSize[x] - sizeBefore(diff, ~x));
  for (f = 0; f < o.nf; f++) if (!diff.fileHit[f] && inside[diff.dirNew[o.fileDir[f]]]) put(1, f, -o.fileSize[f]);
  for (x = 1; x < o.nd; x++) {
    if (diff.dirHit[x]) continue;
    const up = o.parent[x];
    // A removed folder inside a removed folder is listed with its own files, not again.
    if (up >= 0 && !diff.dirHit[up]) continue;
    if (inside[diff.dirNew[up >= 0 ? up : 0]]) put(1, ~x, -o.totSize[x]);
  }
  const n = side.length, order = new Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  order.sort(function (a, b) { return Math.abs(delta[b]) - Math.abs(delta[a]) || side[a] - side[b] || a - b; });
  const outSide = new Uint8Array(n), outCode = new Int32Array(n), outDelta = new Float64Array(n);
  for (let i = 0; i < n; i++) { const k = order[i]; outSide[i] = side[k]; outCode[i] = code[k]; outDelta[i] = delta[k]; }
  return { side: outSide, code: outCode, delta: outDelta, length: n };
}
