// Reads the record block, one record per line:
//   D.p(["path*0*time","name*size*time",...,sum,"i*j*k"])
// as text; it is never evaluated.
import { LF, CR, QUOTE, AMP, RIGHT_PAREN, STAR, COMMA, MINUS, DIGIT_0, LEFT_BRACKET, RIGHT_BRACKET, isDigit } from './chars.mjs';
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
// no end fits, the entry ends at the first separator (and has no split). The
// separators are looked for from skip on (skip >= s): the text before it is
// known to belong to the entry.
export function entryEnd(text, s, e, skip = s) {
  const k = nextSep(text, skip, e);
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
// Indices separated by "*", each digits with a "-" allowed before them.
function indexList(text, s, e) {
  for (let k = s; k < e; k++) {
    const c = text.charCodeAt(k);
    if (isDigit(c) || c === STAR) continue;
    if (c === MINUS && (k === s || text.charCodeAt(k - 1) === STAR) && isDigit(text.charCodeAt(k + 1)) && k + 1 < e) continue;
    return false;
  }
  return true;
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

// The placeholders that the program fills after the source root, and so also
// inside it: the counts, then the record block.
const LATE = ['[NUM ' + 'FILES]', '[NUM ' + 'DIRS]', '[TOT ' + 'SIZE]'];
const BLOCK = '[DIR ' + 'DATA]';
const TITLE_LINE = '\ntitle=';

// Matches the path that starts at text[i] (as a record writes it) against the
// source root r from j on (as the program filled it in: a placeholder of the
// counts or of the record block that the path holds has its value there, and
// "&" is not written "&amp;"). Returns where the root ends in text, or -1.
// For the record block the block's own text stands in region, ending before
// the line that starts the title; without a region no block is looked for.
function rootEnd(text, i, r, j, counts, region) {
  next:
  while (j < r.length) {
    const c = text.charCodeAt(i);
    if (c === LEFT_BRACKET) {
      for (let k = 0; k < LATE.length; k++) {
        if (text.startsWith(LATE[k], i) && r.startsWith(counts[k], j)) { i += LATE[k].length; j += counts[k].length; continue next; }
      }
      if (region !== null && text.startsWith(BLOCK, i)) {
        // The block ends with a record's line break, before an empty line.
        for (let p = region.indexOf(TITLE_LINE); p > 0; p = region.indexOf(TITLE_LINE, p + 1)) {
          if (!r.startsWith(region.slice(0, p), j)) break;
          if (region.charCodeAt(p - 1) !== LF) continue;
          const end = rootEnd(text, i + BLOCK.length, r, j + p, counts, region);
          if (end >= 0) return end;
        }
        return -1;
      }
    }
    if (c === AMP && r.charCodeAt(j) === AMP && text.startsWith('amp;', i + 1)) { i += 5; j++; continue; }
    if (i >= text.length || c !== r.charCodeAt(j)) return -1;
    i++; j++;
  }
  return i;
}
// The text up to the first line break of the pieces, or its first limit
// characters.
function firstLine(pieces, limit) {
  let line = '';
  for (let i = 0; i < pieces.length && line.length < limit; i++) {
    const nl = pieces[i].indexOf('\n');
    if (nl >= 0) return (line + pieces[i].slice(0, nl)).slice(0, limit);
    line += pieces[i];
  }
  return line.slice(0, limit);
}
function endsRecord(text, b) { return text.charCodeAt(b - 1) === RIGHT_PAREN && text.charCodeAt(b - 2) === RIGHT_BRACKET; }

// The records are the lines of the block from its first one for as long as
// each is a record, "D.p([" to "])"; empty lines between them are passed over.
// The first other line ends them: rest is the text from there on.
//
// Every path in the records starts with the source root, which the reader
// knows from the page's head. The root is the one text in the records that a
// platform may write as it is, '","' and line breaks included: so a record
// that starts with the root is split into entries only after it, and when the
// root holds a line break, its record runs on over it (such a line can start
// no record).
//
// The block comes in pieces, as the HTML parser handed it over; a line that
// runs from one piece into the next is read from a small bridge of the two.
// Files are kept as positions in their piece (name, end of name, end of entry)
// with their sizes, so a million files cost a few typed arrays; names and
// times are cut out when shown.
//
// root is the source root as filled in, and counts the texts of the file
// count, the folder count and the total size; without a root, no record is
// taken to start with one.
export function parseRecords(pieces, fileHint, root = null, counts = ['', '', '']) {
  const cap = Math.max(1024, Math.min(+fileHint || 0, 50000000) | 0) + 16;
  let nameStart = new Int32Array(cap), nameEnd = new Int32Array(cap), entryStop = new Int32Array(cap);
  let filePiece = new Int32Array(cap), fileSize = new Float64Array(cap);
  const dirPath = [], dirTime = [], dirOwn = [], fileStart = [], links = [];
  let nf = 0, nd = 0, sumsFixed = 0, rootRecord = null;
  // Records that run over line breaks are read from the block in one piece.
  const whole = root !== null && root.indexOf('\n') >= 0;
  pieces = whole ? [pieces.join('')] : pieces.slice();
  // How the records of the root start: the first record is the root's own.
  let rootStart = null;
  if (root !== null) {
    // On one line, the root's record writes a count placeholder (11 characters
    // at most) for each digit of its value and "&amp;" for "&".
    const first = whole ? pieces[0] : firstLine(pieces, 16 * root.length + 16), open = RECORD_START + '"';
    const end = first.startsWith(open) ? rootEnd(first, open.length, root, 0, counts, whole ? pieces[0] : null) : -1;
    if (end >= 0) rootStart = first.slice(0, end);
  }
  // Stretches of whole lines: piece, start, end, and where the text that
  // follows them goes on (piece and offset).
  const segments = [], count = pieces.length;
  let carry = '';
  if (whole) {
    segments.push(0, 0, pieces[0].length, 1, 0);
  } else {
    for (let i = 0; i < count; i++) {
      const piece = pieces[i];
      let from = 0;
      if (carry) {
        const nl = piece.indexOf('\n');
        if (nl < 0) { carry += piece; continue; }
        pieces.push(carry + piece.slice(0, nl + 1));
        segments.push(pieces.length - 1, 0, pieces[pieces.length - 1].length, i, nl + 1);
        carry = '';
        from = nl + 1;
      }
      // The last line of a piece may run on into the next one.
      const last = Math.max(piece.lastIndexOf('\n') + 1, from);
      if (last > from) segments.push(i, from, last, i, last);
      carry = piece.slice(last);
    }
    if (carry) { pieces.push(carry); segments.push(pieces.length - 1, 0, carry.length, count, 0); }
  }
  const grow = (arr) => { const g = new arr.constructor(arr.length * 2); g.set(arr); return g; };
  let rest = '';
  records:
  for (let sg = 0; sg < segments.length; sg += 5) {
    const pieceNo = segments[sg], text = pieces[pieceNo], n = segments[sg + 2];
    let pos = segments[sg + 1];
    while (pos < n) {
      const from = rootStart !== null && text.startsWith(rootStart, pos) ? pos + rootStart.length : pos;
      let lineEnd = text.indexOf('\n', from);
      if (lineEnd < 0 || lineEnd > n) lineEnd = n;
      let b = lineEnd;
      if (b > from && text.charCodeAt(b - 1) === CR) b--;
      if (b === pos) { pos = lineEnd + 1; continue; } // an empty line
      if (b - pos < RECORD_START.length + 2 || !text.startsWith(RECORD_START, pos) || !endsRecord(text, b)) {
        const on = segments[sg + 3];
        rest = text.slice(pos, n) + (on < count ? pieces[on].slice(segments[sg + 4]) + pieces.slice(on + 1, count).join('') : '');
        break records;
      }
      const a = pos;
      pos = lineEnd + 1;
      // The first record is the root's own: its path is the root and nothing more.
      if (nd === 0 && from > a) rootRecord = text.charCodeAt(from) === STAR;
      let s = a + RECORD_START.length, e = b - 2;
      const d = nd++;
      fileStart.push(nf);
      // Subdirectory indices: the last quoted item.
      const q = text.lastIndexOf(',"', e - 1);
      if (q >= s && text.charCodeAt(e - 1) === QUOTE && indexList(text, q + 2, e - 1)) {
        // A negative index ("-3") is damage; it is kept as -1 so that the
        // tree counts it among the links that lead nowhere.
        let v = -1, neg = false;
        for (let k = q + 2; k < e - 1; k++) {
          const ch = text.charCodeAt(k);
          if (ch === STAR) { if (v >= 0) links.push(d, neg ? -1 : v); v = -1; neg = false; }
          else if (ch === MINUS) neg = true;
          else v = (v < 0 ? 0 : v * 10) + (ch - DIGIT_0);
        }
        if (v >= 0) links.push(d, neg ? -1 : v);
        e = q;
      }
      // The size sum: the last unquoted number.
      const c = text.lastIndexOf(',', e - 1);
      let own = 0;
      if (c >= s && allDigits(text, c + 1, e, false)) { own = readNumber(text, c + 1, e); e = c; }
      dirOwn.push(own);
      let filesSum = 0;
      // Entries: the directory's first, then its files, between quotes.
      if (text.charCodeAt(s) === QUOTE) s++;
      if (e > s && text.charCodeAt(e - 1) === QUOTE) e--;
      let stop = entryEnd(text, s, e, Math.max(s, from)), z = entrySplit(text, s, stop);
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
          filesSum += size;
        }
        s = stop + 3;
      }
      // A sum below what the files hold (one that overflowed, or a damaged
      // record) would give shares above the whole.
      if (own < filesSum) { dirOwn[d] = filesSum; sumsFixed++; }
    }
  }
  fileStart.push(nf);
  const m = {
    rest: rest, pieces: pieces, filePiece: filePiece.subarray(0, nf), nd: nd, nf: nf, dirPath: dirPath, dirTime: dirTime, dirName: new Array(nd),
    dirOwn: Float64Array.from(dirOwn), fileStart: Int32Array.from(fileStart), parent: new Int32Array(nd).fill(-1),
    nameStart: nameStart.subarray(0, nf), nameEnd: nameEnd.subarray(0, nf), entryStop: entryStop.subarray(0, nf),
    fileSize: fileSize.subarray(0, nf), sumsFixed: sumsFixed, rootRecord: rootRecord
  };
  buildTree(m, links);
  return m;
}
