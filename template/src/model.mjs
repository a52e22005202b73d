// The tree that the records describe: folders linked to their parents, the
// sums over every subtree, and the items of the listing. An item is a file
// index (>= 0) or a folder as ~index (< 0).
import { SLASH, DIGIT_0, isDigit } from './chars.mjs';
import { decodeName } from './names.mjs';

// Links the directories by the indices the records name, then gives every
// directory that no index reaches (its parent's listing failed) the nearest
// ancestor by path, so that nothing in the block is left out.
export function buildTree(m, links) {
  const nd = m.nd, parent = m.parent;
  let i, d;
  let badLinks = 0;
  for (i = 0; i < links.length; i += 2) {
    const c = links[i + 1];
    if (c > 0 && c < nd && c !== links[i]) { if (parent[c] < 0) parent[c] = links[i]; } else badLinks++;
  }
  m.badLinks = badLinks;
  const children = function () {
    const start = new Int32Array(nd + 1), list = new Int32Array(Math.max(nd - 1, 0));
    for (d = 1; d < nd; d++) if (parent[d] >= 0) start[parent[d] + 1]++;
    for (d = 0; d < nd; d++) start[d + 1] += start[d];
    const fill = start.slice(0, nd);
    for (d = 1; d < nd; d++) if (parent[d] >= 0) list[fill[parent[d]]++] = d;
    m.childStart = start; m.childList = list;
  };
  const reach = function () {
    const order = new Int32Array(nd), seen = new Uint8Array(nd);
    let n = 0, h = 0;
    if (nd) { order[n++] = 0; seen[0] = 1; }
    while (h < n) {
      const x = order[h++];
      for (let k = m.childStart[x]; k < m.childStart[x + 1]; k++) {
        const y = m.childList[k];
        if (!seen[y]) { seen[y] = 1; order[n++] = y; }
      }
    }
    m.order = order; m.orderLen = n;
    return seen;
  };
  children();
  const seen = reach();
  if (m.orderLen < nd) {
    const byPath = new Map();
    for (d = 0; d < nd; d++) if (seen[d] && !byPath.has(m.dirPath[d])) byPath.set(m.dirPath[d], d);
    for (d = 1; d < nd; d++) {
      if (seen[d] || (parent[d] >= 0 && seen[parent[d]])) { seen[d] = 1; continue; }
      const path = m.dirPath[d];
      let found = 0, cut = path.lastIndexOf('/');
      while (cut > 0) {
        const up = byPath.get(path.slice(0, cut));
        if (up !== undefined && up !== d) { found = up; break; }
        cut = path.lastIndexOf('/', cut - 1);
      }
      parent[d] = found;
      seen[d] = 1;
      if (!byPath.has(path)) byPath.set(path, d);
    }
    children();
    reach();
  }
  // Names, depths and the sums over every subtree.
  const depth = new Int32Array(nd), totSize = new Float64Array(nd), totFiles = new Float64Array(nd), totDirs = new Int32Array(nd);
  for (i = 0; i < m.orderLen; i++) {
    d = m.order[i];
    const pd = parent[d];
    if (pd < 0) { m.dirName[d] = m.dirPath[d]; continue; }
    depth[d] = depth[pd] + 1;
    const pp = m.dirPath[pd], mine = m.dirPath[d];
    let name;
    if (pp && mine.lastIndexOf(pp, 0) === 0 && mine.length > pp.length) {
      name = mine.slice(pp.length);
      if (name.charCodeAt(0) === SLASH && pp.charCodeAt(pp.length - 1) !== SLASH) name = name.slice(1);
    } else {
      name = mine.slice(mine.lastIndexOf('/') + 1);
    }
    m.dirName[d] = name || mine;
  }
  for (i = m.orderLen - 1; i >= 0; i--) {
    d = m.order[i];
    totSize[d] += m.dirOwn[d];
    totFiles[d] += m.fileStart[d + 1] - m.fileStart[d];
    const up = parent[d];
    if (up >= 0) { totSize[up] += totSize[d]; totFiles[up] += totFiles[d]; totDirs[up] += totDirs[d] + 1; }
  }
  m.depth = depth; m.totSize = totSize; m.totFiles = totFiles; m.totDirs = totDirs;
  const fileDir = new Int32Array(m.nf);
  for (d = 0; d < nd; d++) fileDir.fill(d, m.fileStart[d], m.fileStart[d + 1]);
  m.fileDir = fileDir;
}

// The file's name as it is on disk.
export function fileName(m, f) { return decodeName(m.pieces[m.filePiece[f]].slice(m.nameStart[f], m.nameEnd[f])); }
export function fileTime(m, f) {
  const text = m.pieces[m.filePiece[f]], e = m.entryStop[f];
  return text.slice(text.lastIndexOf('*', e - 1) + 1, e);
}

// The file's size as the digits its record writes.
export function fileSizeDigits(m, f) {
  const text = m.pieces[m.filePiece[f]], t = text.lastIndexOf('*', m.entryStop[f] - 1);
  return text.slice(m.nameEnd[f] + 1, t);
}

export function itemName(m, code) { return code < 0 ? m.dirName[~code] : fileName(m, code); }
export function itemSize(m, code) { return code < 0 ? m.totSize[~code] : m.fileSize[code]; }
export function itemTime(m, code) { return code < 0 ? m.dirTime[~code] : fileTime(m, code); }
export function itemFolder(m, code) { return code < 0 ? Math.max(m.parent[~code], 0) : m.fileDir[code]; }
export function hasChildren(m, d) { return m.childStart[d + 1] > m.childStart[d]; }

// "yyyy/m/d h:nn:ss" with any separators, as a number that sorts by time.
export function timeKey(s) {
  const v = [0, 0, 0, 0, 0, 0];
  let k = 0, seen = false;
  for (let i = 0; i < s.length && k < 6; i++) {
    const c = s.charCodeAt(i);
    if (isDigit(c)) { v[k] = v[k] * 10 + (c - DIGIT_0); seen = true; }
    else if (seen) { k++; seen = false; }
  }
  if (!seen && k === 0) return -1;
  return ((((v[0] * 13 + v[1]) * 32 + v[2]) * 24 + v[3]) * 60 + v[4]) * 60 + v[5];
}

// The folder's subfolders, then its files, in record order.
export function listingItems(m, d) {
  const dirs = m.childStart[d + 1] - m.childStart[d], fs = m.fileStart[d], nfiles = m.fileStart[d + 1] - fs;
  const items = new Int32Array(dirs + nfiles);
  let k = 0, j;
  for (j = m.childStart[d]; j < m.childStart[d + 1]; j++) items[k++] = ~m.childList[j];
  for (j = 0; j < nfiles; j++) items[k++] = fs + j;
  return items;
}

// The names from the root down to the folder, the root's own excepted.
export function relPath(m, d) {
  const parts = [];
  for (; d > 0; d = m.parent[d]) parts.push(m.dirName[d]);
  return parts.reverse();
}
// The folder that the names lead to from the root, or -1.
export function folderAt(m, names) {
  let d = 0;
  for (let i = 0; i < names.length; i++) {
    let next = -1;
    for (let k = m.childStart[d]; k < m.childStart[d + 1]; k++) {
      if (m.dirName[m.childList[k]] === names[i]) { next = m.childList[k]; break; }
    }
    if (next < 0) return -1;
    d = next;
  }
  return d;
}

// The items in the order of a column, folders first. By name, "natural" keeps
// the record order, which is the machine's name order already; compare is the
// collation for names and paths.
export function sortItems(m, items, key, desc, natural, compare) {
  const n = items.length;
  let keys = null, strs = null, i;
  if (key === 'name' && natural) {
    const copy = Int32Array.from(items);
    if (desc) {
      let nd = 0;
      while (nd < n && copy[nd] < 0) nd++;
      copy.subarray(0, nd).reverse();
      copy.subarray(nd).reverse();
    }
    return copy;
  }
  if (key === 'name') { strs = new Array(n); for (i = 0; i < n; i++) strs[i] = itemName(m, items[i]); }
  else if (key === 'folder') { strs = new Array(n); for (i = 0; i < n; i++) strs[i] = m.dirPath[itemFolder(m, items[i])]; }
  else {
    keys = new Float64Array(n);
    for (i = 0; i < n; i++) {
      const c = items[i];
      keys[i] = key === 'time' ? timeKey(itemTime(m, c)) : key === 'files' ? (c < 0 ? m.totFiles[~c] : -1) : itemSize(m, c); // size, share
    }
  }
  const order = new Array(n);
  for (i = 0; i < n; i++) order[i] = i;
  const sign = desc ? -1 : 1;
  const cmp = strs ? (n > 200000 ? function (a, b) { return a < b ? -1 : a > b ? 1 : 0; } : compare) : null;
  order.sort(function (a, b) {
    const da = items[a] < 0, db = items[b] < 0;
    if (da !== db) return da ? -1 : 1; // folders first
    const r = strs ? cmp(strs[a], strs[b]) : keys[a] - keys[b];
    return r ? r * sign : a - b;
  });
  const out = new Int32Array(n);
  for (i = 0; i < n; i++) out[i] = items[order[i]];
  return out;
}
