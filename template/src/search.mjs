// Search over every name of the tree. All names, folded (see fold), one per
// line: files first, then the folders (the root excepted). One indexOf or one
// regular expression over it answers a word; the starts map a position back
// to its entry. A control character of a name stands there as its picture,
// as the page shows it, so that a line break ends only a name.
//
// A query is read as people mean it: trimmed; its words must all match, or
// the whole text as typed (so "file ?.txt" still fits "file 9.txt"); a word
// holding "/" matches the path from the root; "?" is one character (code
// point), "*" any run of them.
import { LF, AMP } from './chars.mjs';
import { referenceAt, referenceChar, referenceLength, isControl, controlPicture } from './names.mjs';

// Text as the search compares it: composed (NFC, so that a name written
// decomposed and a query typed precomposed meet), then fully case-folded:
// upper then lower case turns "ß" into "ss" and "ﬁ" into "fi", and a final
// sigma becomes a plain one.
export function fold(s) {
  return s.normalize('NFC').toUpperCase().toLowerCase().replace(/\u03c2/g, '\u03c3');
}

function escapeRe(s) { return s.replace(/[.+^${}()|[\]\\\/]/g, '\\$&'); }
// A glob as a regular expression over whole lines; "?" and "*" never cross
// the characters in stop.
export function globToRegExp(q, stop) {
  stop = stop || '\\n';
  const body = escapeRe(q).replace(/\*/g, '[^' + stop + ']*').replace(/\?/g, '[^' + stop + ']');
  return new RegExp('^' + body + '$', 'gmu');
}
const WILD = /[*?]/;

export class SearchIndex {
  constructor(m) {
    this.m = m;
    this.hay = null; // built on first use
    this.starts = null;
    this.count = 0;
    this.dirPaths = null; // folder paths, built on the first word with "/"
  }

  build() {
    if (this.hay !== null) return;
    const began = performance.now();
    const M = this.m, nf = M.nf, nd = M.nd;
    let total = 0, f, d, k, e, pos = 0, text = null, piece = -1;
    for (f = 0; f < nf; f++) total += M.nameEnd[f] - M.nameStart[f] + 1;
    for (d = 1; d < nd; d++) total += M.dirName[d].length + 1;
    const count = nf + Math.max(nd - 1, 0);
    const starts = new Int32Array(count + 1);
    const buf = new Uint16Array(Math.max(total, 1));
    // Names that hold a character whose lower case is not its full folding,
    // or that may compose: folded one by one. The rest are lower-cased in bulk.
    const special = new Uint8Array(count);
    let nSpecial = 0;
    for (f = 0; f < nf; f++) {
      starts[f] = pos;
      if (M.filePiece[f] !== piece) { piece = M.filePiece[f]; text = M.pieces[piece]; }
      for (k = M.nameStart[f], e = M.nameEnd[f]; k < e; k++) {
        let c = text.charCodeAt(k);
        if (c === AMP) {
          const ref = referenceAt(text, k, e);
          if (ref >= 0) {
            k += referenceLength(ref) - 1;
            c = referenceChar(ref);
            if (c > 0xffff) { // a pair of surrogates; references are never shorter
              c -= 0x10000;
              buf[pos++] = 0xd800 + (c >> 10);
              c = 0xdc00 + (c & 0x3ff);
            }
          }
        }
        if (c > 0xff ? c < 0x3000 || c > 0x9fff || c === 0x3099 || c === 0x309a : c === 0xdf || c === 0xb5) special[f] = 1;
        buf[pos++] = isControl(c) ? controlPicture(c) : c;
      }
      nSpecial += special[f];
      buf[pos++] = LF;
    }
    for (d = 1; d < nd; d++) {
      starts[nf + d - 1] = pos;
      const name = M.dirName[d];
      for (k = 0; k < name.length; k++) {
        const c = name.charCodeAt(k);
        if (c > 0xff ? c < 0x3000 || c > 0x9fff || c === 0x3099 || c === 0x309a : c === 0xdf || c === 0xb5) special[nf + d - 1] = 1;
        buf[pos++] = isControl(c) ? controlPicture(c) : c;
      }
      nSpecial += special[nf + d - 1];
      buf[pos++] = LF;
    }
    starts[count] = pos;
    const raw = new TextDecoder('utf-16le').decode(buf.subarray(0, pos));
    let hay;
    if (!nSpecial) {
      hay = raw.toLowerCase(); // the same as folding here, and as long
    } else if (nSpecial * 8 > count) {
      hay = fold(raw);
    } else {
      const parts = [];
      let from = 0;
      for (k = 0; k < count; k++) {
        if (!special[k]) continue;
        parts.push(raw.slice(from, starts[k]).toLowerCase(), fold(raw.slice(starts[k], starts[k + 1] - 1)), '\n');
        from = starts[k + 1];
      }
      parts.push(raw.slice(from).toLowerCase());
      hay = parts.join('');
    }
    // Folding may change names' lengths, and changes that even out still move
    // the starts: find them again by the line breaks.
    if (nSpecial) {
      pos = 0;
      for (k = 0; k < count; k++) { starts[k] = pos; pos = hay.indexOf('\n', pos) + 1; }
      starts[count] = pos;
    }
    this.hay = hay;
    const timings = typeof window === 'undefined' ? null : window.ostrivelTimings;
    if (timings) { timings.indexReady = performance.now(); timings.indexBuild = timings.indexReady - began; }
    this.starts = starts;
    this.count = count;
  }

  // The folder paths from the root, folded, as "a/b/c" (the root's is "").
  paths() {
    if (this.dirPaths) return this.dirPaths;
    const M = this.m, nd = M.nd, nf = M.nf, hay = this.hay, starts = this.starts;
    const out = new Array(nd);
    out[0] = '';
    for (let i = 0; i < M.orderLen; i++) {
      const d = M.order[i];
      if (d === 0) continue;
      const p = M.parent[d], e = nf + d - 1, name = hay.slice(starts[e], starts[e + 1] - 1);
      out[d] = p > 0 ? out[p] + '/' + name : name;
    }
    for (let d = 1; d < nd; d++) if (out[d] === undefined) out[d] = '';
    this.dirPaths = out;
    return out;
  }

  // Marks (1) the entries whose names fit the word.
  nameWord(w, marks) {
    const hay = this.hay, starts = this.starts, count = this.count, end = starts[count];
    let lq = w, k = 0, pos, lit;
    // "*" alone matches every name, "*text*" is the plain search for text.
    if (/^\*+$/.test(lq)) { marks.fill(1); return; }
    if (/^\*[^*?]+\*$/.test(lq)) lq = lq.slice(1, -1);
    if (/^\*[^*?]+$/.test(lq)) {
      // "*.jpg": every name ends with a line break, so look for the text and it.
      lit = lq.slice(1) + '\n';
      for (pos = hay.indexOf(lit); pos >= 0; pos = hay.indexOf(lit, starts[k + 1])) {
        while (starts[k + 1] <= pos) k++;
        marks[k] = 1;
      }
    } else if (/^[^*?]+\*$/.test(lq)) {
      this.prefix(lq.slice(0, -1), marks);
    } else if (WILD.test(lq)) {
      const re = globToRegExp(lq);
      let m;
      while ((m = re.exec(hay)) !== null) {
        pos = m.index;
        if (pos >= end) break; // the empty line after the last name
        while (starts[k + 1] <= pos) k++;
        marks[k] = 1;
        if (m[0].length === 0) re.lastIndex++;
      }
    } else {
      pos = hay.indexOf(lq);
      while (pos >= 0) {
        while (starts[k + 1] <= pos) k++;
        marks[k] = 1;
        pos = hay.indexOf(lq, starts[k + 1]);
      }
    }
  }
  // "report*": the text right after a line break, or at the very start.
  prefix(lit, marks) {
    const hay = this.hay, starts = this.starts, end = starts[this.count];
    let k = 0, pos = hay.lastIndexOf(lit, 0) === 0 ? 0 : hay.indexOf('\n' + lit);
    if (pos > 0) pos++;
    while (pos >= 0 && pos < end) {
      while (starts[k + 1] <= pos) k++;
      marks[k] = 1;
      pos = hay.indexOf('\n' + lit, starts[k + 1] - 1);
      if (pos >= 0) pos++;
    }
  }

  // Marks the entries whose path from the root ("a/b/name") fits the word. A
  // word that starts with "/" starts at the root. Without wildcards the path
  // holds the word; with them the path fits it from the start of one of its
  // names, "*" and "?" standing within one name.
  pathWord(w, marks) {
    const M = this.m, nf = M.nf, nd = M.nd, paths = this.paths();
    const anchored = w.charCodeAt(0) === 0x2f, cut = w.lastIndexOf('/');
    const head = w.slice(anchored ? 1 : 0, cut + 1), tail = w.slice(cut + 1);
    let d, f;
    if (WILD.test(w)) {
      const body = escapeRe(w.slice(anchored ? 1 : 0)).replace(/\*/g, '[^/]*').replace(/\?/g, '[^/]');
      const re = new RegExp((anchored ? '^' : '(?:^|/)') + body + '$', 'u');
      for (d = 1; d < nd; d++) if (re.test(paths[d])) marks[nf + d - 1] = 1;
      const names = new Uint8Array(this.count);
      if (tail) this.nameWord(tail, names); else return;
      for (f = 0; f < nf; f++) {
        if (!names[f]) continue;
        d = M.fileDir[f];
        const s = this.hay.slice(this.starts[f], this.starts[f + 1] - 1);
        if (re.test(d ? paths[d] + '/' + s : s)) marks[f] = 1;
      }
      return;
    }
    // Folders: the path holds the word (from the root, when it starts with "/").
    const whole = new Uint8Array(nd), ends = new Uint8Array(nd);
    for (d = 0; d < nd; d++) {
      const p = paths[d], full = d ? p + '/' : '';
      if (d && (anchored ? ('/' + p).lastIndexOf(w, 0) === 0 : p.indexOf(w) >= 0)) marks[nf + d - 1] = 1;
      // Every file here matches when the folder's part of its path holds the word.
      whole[d] = anchored ? ('/' + full).lastIndexOf(w, 0) === 0 ? 1 : 0 : full.indexOf(w) >= 0 ? 1 : 0;
      // Or when that part ends with the word's head and the name starts with its tail.
      ends[d] = anchored ? full === head ? 1 : 0 : full.length >= head.length && full.endsWith(head) && head !== '' ? 1 : 0;
    }
    const named = new Uint8Array(this.count);
    if (tail) this.prefix(tail, named); else named.fill(1, 0, nf);
    for (f = 0; f < nf; f++) {
      d = M.fileDir[f];
      if (whole[d] || (ends[d] && named[f])) marks[f] = 1;
    }
  }

  // The matching items, folders first, each group in catalogue order.
  run(q) {
    this.build();
    const count = this.count, nf = this.m.nf;
    const text = fold(q.trim());
    const words = text.split(/\s+/).filter(Boolean);
    let hit;
    const word = (w) => {
      const marks = new Uint8Array(count);
      // A name itself may hold "/" in a record made by hand: it counts too.
      this.nameWord(w, marks);
      if (w.indexOf('/') >= 0) this.pathWord(w, marks);
      return marks;
    };
    if (!words.length) return new Int32Array(0);
    {
      hit = word(words[0]);
      for (let i = 1; i < words.length; i++) {
        const more = word(words[i]);
        for (let k = 0; k < count; k++) hit[k] &= more[k];
      }
      // The text as typed, spaces and all, also counts.
      if (words.length > 1) {
        const phrase = word(text);
        for (let k = 0; k < count; k++) hit[k] |= phrase[k];
      }
    }
    let n = 0, k;
    for (k = 0; k < count; k++) n += hit[k];
    const out = new Int32Array(n);
    let at = 0;
    for (k = nf; k < count; k++) if (hit[k]) out[at++] = ~(k - nf + 1);
    for (k = 0; k < nf; k++) if (hit[k]) out[at++] = k;
    return out;
  }
}
