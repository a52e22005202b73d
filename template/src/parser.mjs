// Reads the record block, one record per line:
//   D.p(["path*0*time","name*size*time",...,sum,"i*j*k"])
// as text; it is never evaluated.
import { LF, CR, QUOTE, RIGHT_PAREN, STAR, COMMA, MINUS, DIGIT_0, RIGHT_BRACKET, isDigit } from './chars.mjs';
import { decodeName } from './names.mjs';
import { buildTree } from './model.mjs';

const RECORD_START = 'D.p([';

// For the entry text[s, e) of the form "name*size*time": the position of the
// "*" that ends the name, or -1 when the text does not end in a size and a
// time. A name may hold "*" itself, so the two stars are found from the end;
// the star before the time is text.lastIndexOf('*', e - 1).
export function entrySplit(text, s, e) {
  const t = text.lastIndexOf('*', e - 1);
  if (t <= s) return -1;
  const z = text.lastIndexOf('*', t - 1);
  if (z < s) return -1;
  let a = z + 1;
  if (text.charCodeAt(a) === MINUS) a++;
  if (a === t) return -1;
  for (let k = a; k < t; k++) if (!isDigit(text.charCodeAt(k))) return -1;
  if (t + 1 === e) return -1;
  if (t + 2 === e && text.charCodeAt(t + 1) === MINUS) return z; // "-": no time
  if (!isDigit(text.charCodeAt(t + 1)) || !isDigit(text.charCodeAt(e - 1))) return -1;
  return z;
}
// The next '","' at or after s, or e when there is none before e. Searching
// for the quote alone keeps the search inside the record: the entries end
// with a quote at e.
function nextSep(text, s, e) {
  for (let q = text.indexOf('"', s); q >= 0 && q < e; q = text.indexOf('"', q + 1)) {
    if (text.charCodeAt(q + 1) === COMMA && text.charCodeAt(q + 2) === QUOTE) return q;
  }
  return e;
}
// The end of the entry that starts at s, for entries separated by '","' and
// the last one ending at e. A piece that does not end in "*size*time" is the
// first part of a name that itself holds '","', and runs on to the next; when
// no end fits, the entry ends at the first separator (and has no split).
export function entryEnd(text, s, e) {
  const k = nextSep(text, s, e);
  if (entrySplit(text, s, k) >= 0 || k === e) return k;
  for (let j = nextSep(text, k + 3, e), tries = 0; tries < 64; j = nextSep(text, j + 3, e), tries++) {
    if (entrySplit(text, s, j) >= 0) return j;
    if (j === e) break;
  }
  if (entrySplit(text, s, e) >= 0) return e;
  return k;
}
function readNumber(text, s, e) {
  const neg = text.charCodeAt(s) === MINUS;
  let v = 0;
  for (let k = neg ? s + 1 : s; k < e; k++) v = v * 10 + (text.charCodeAt(k) - DIGIT_0);
  return neg ? -v : v;
}
function allDigits(text, s, e, star) {
  if (text.charCodeAt(s) === MINUS && !star) s++;
  if (s >= e && !star) return false;
  for (let k = s; k < e; k++) {
    const c = text.charCodeAt(k);
    if (!isDigit(c) && !(star && c === STAR)) return false;
  }
  return true;
}
function endsRecord(text, b) { return text.charCodeAt(b - 1) === RIGHT_PAREN && text.charCodeAt(b - 2) === RIGHT_BRACKET; }

// The block comes in pieces, as the parser handed it over; a line that runs
// from one piece into the next is read from a small bridge of the two. (Only
// the first record can span lines: a root holding a line break, whose queries
// all fail; the caller hands it over whole in the first piece.) Files are kept
// as positions in their piece (name, end of name, end of entry) with their
// sizes, so a million files cost a few typed arrays; names and times are cut
// out when shown.
export function parseRecords(pieces, fileHint) {
  const cap = Math.max(1024, Math.min(+fileHint || 0, 50000000) | 0) + 16;
  let nameStart = new Int32Array(cap), nameEnd = new Int32Array(cap), entryStop = new Int32Array(cap);
  let filePiece = new Int32Array(cap), fileSize = new Float64Array(cap);
  const dirPath = [], dirTime = [], dirOwn = [], fileStart = [], links = [];
  let nf = 0, nd = 0;
  pieces = pieces.slice();
  const segments = [], count = pieces.length;
  let carry = '';
  for (let i = 0; i < count; i++) {
    const piece = pieces[i];
    let from = 0;
    if (carry) {
      const nl = piece.indexOf('\n');
      if (nl < 0) { carry += piece; continue; }
      pieces.push(carry + piece.slice(0, nl + 1));
      segments.push(pieces.length - 1, 0, pieces[pieces.length - 1].length);
      carry = '';
      from = nl + 1;
    }
    // The last line of a piece may run on into the next one.
    const last = Math.max(piece.lastIndexOf('\n') + 1, from);
    if (last > from) segments.push(i, from, last);
    carry = piece.slice(last);
  }
  if (carry) { pieces.push(carry); segments.push(pieces.length - 1, 0, carry.length); }
  const grow = (arr) => { const g = new arr.constructor(arr.length * 2); g.set(arr); return g; };
  for (let sg = 0; sg < segments.length; sg += 3) {
    const pieceNo = segments[sg], text = pieces[pieceNo], n = segments[sg + 2];
    let pos = segments[sg + 1];
    while (pos < n) {
      const a = text.indexOf(RECORD_START, pos);
      if (a < 0 || a >= n) break;
      let lineEnd = text.indexOf('\n', a);
      if (lineEnd < 0 || lineEnd > n) lineEnd = n;
      if (a > 0 && text.charCodeAt(a - 1) !== LF) { pos = lineEnd + 1; continue; } // not at a line start
      let b = lineEnd;
      if (text.charCodeAt(b - 1) === CR) b--;
      // A source root with a line break splits its own record over lines.
      while (!endsRecord(text, b) && lineEnd < n && !text.startsWith(RECORD_START, lineEnd + 1)) {
        const next = text.indexOf('\n', lineEnd + 1);
        lineEnd = next < 0 ? n : next;
        b = lineEnd;
        if (text.charCodeAt(b - 1) === CR) b--;
      }
      pos = lineEnd + 1;
      let s = a + RECORD_START.length, e = b;
      if (endsRecord(text, e)) e -= 2;
      const d = nd++;
      fileStart.push(nf);
      // Subdirectory indices: the last quoted item.
      const q = text.lastIndexOf(',"', e - 1);
      if (q >= s && text.charCodeAt(e - 1) === QUOTE && allDigits(text, q + 2, e - 1, true)) {
        let v = -1;
        for (let k = q + 2; k < e - 1; k++) {
          const ch = text.charCodeAt(k);
          if (ch === STAR) { if (v >= 0) links.push(d, v); v = -1; } else v = (v < 0 ? 0 : v * 10) + (ch - DIGIT_0);
        }
        if (v >= 0) links.push(d, v);
        e = q;
      }
      // The size sum: the last unquoted number.
      const c = text.lastIndexOf(',', e - 1);
      let own = 0;
      if (c >= s && allDigits(text, c + 1, e, false)) { own = readNumber(text, c + 1, e); e = c; }
      dirOwn.push(own);
      // Entries: the directory's first, then its files, between quotes.
      if (text.charCodeAt(s) === QUOTE) s++;
      if (e > s && text.charCodeAt(e - 1) === QUOTE) e--;
      let stop = entryEnd(text, s, e), z = entrySplit(text, s, stop);
      if (z >= 0) {
        dirPath.push(decodeName(text.slice(s, z)));
        dirTime.push(text.slice(text.lastIndexOf('*', stop - 1) + 1, stop));
      } else {
        dirPath.push(decodeName(text.slice(s, stop)));
        dirTime.push('-');
      }
      s = stop + 3;
      while (s <= e) {
        // The common case inline: the entry ends at the next '","' and reads
        // name*digits*time; anything else goes the careful way.
        stop = nextSep(text, s, e);
        const t = text.lastIndexOf('*', stop - 1);
        let size = -1;
        z = t > s ? text.lastIndexOf('*', t - 1) : -1;
        if (z >= s && z + 1 < t && t + 1 < stop && isDigit(text.charCodeAt(t + 1)) && isDigit(text.charCodeAt(stop - 1))) {
          size = 0;
          for (let x = z + 1; x < t; x++) {
            const cc = text.charCodeAt(x) - DIGIT_0;
            if (cc < 0 || cc > 9) { size = -1; break; }
            size = size * 10 + cc;
          }
        }
        if (size < 0) {
          stop = entryEnd(text, s, e);
          z = entrySplit(text, s, stop);
          if (z >= 0) size = readNumber(text, z + 1, text.lastIndexOf('*', stop - 1));
        }
        if (z >= 0) {
          if (nf === nameStart.length) {
            nameStart = grow(nameStart); nameEnd = grow(nameEnd); entryStop = grow(entryStop);
            filePiece = grow(filePiece); fileSize = grow(fileSize);
          }
          filePiece[nf] = pieceNo;
          nameStart[nf] = s;
          nameEnd[nf] = z;
          entryStop[nf] = stop;
          fileSize[nf] = size;
          nf++;
        }
        s = stop + 3;
      }
    }
  }
  fileStart.push(nf);
  const m = {
    pieces: pieces, filePiece: filePiece.subarray(0, nf), nd: nd, nf: nf, dirPath: dirPath, dirTime: dirTime, dirName: new Array(nd),
    dirOwn: Float64Array.from(dirOwn), fileStart: Int32Array.from(fileStart), parent: new Int32Array(nd).fill(-1),
    nameStart: nameStart.subarray(0, nf), nameEnd: nameEnd.subarray(0, nf), entryStop: entryStop.subarray(0, nf),
    fileSize: fileSize.subarray(0, nf)
  };
  buildTree(m, links);
  return m;
}
