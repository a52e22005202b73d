// Search over every name of the tree. All names, decoded and lower-cased, one
// per line: files first, then the folders (the root excepted). One indexOf or
// one regular expression over it answers a query; the starts map a position
// back to its entry. A control character of a name stands there as its
// picture, as the page shows it, so that a line break ends only a name.
import { LF, AMP } from './chars.mjs';
import { referenceAt, referenceChar, referenceLength, isControl, controlPicture } from './names.mjs';

export function globToRegExp(q) {
  const body = q.replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '[^\\n]*').replace(/\?/g, '[^\\n]');
  return new RegExp('^' + body + '$', 'gm');
}

export class SearchIndex {
  constructor(m) {
    this.m = m;
    this.hay = null; // built on first use
    this.starts = null;
    this.count = 0;
  }

  build() {
    if (this.hay !== null) return;
    const M = this.m, nf = M.nf, nd = M.nd;
    let total = 0, f, d, k, e, pos = 0, text = null, piece = -1;
    for (f = 0; f < nf; f++) total += M.nameEnd[f] - M.nameStart[f] + 1;
    for (d = 1; d < nd; d++) total += M.dirName[d].length + 1;
    const count = nf + Math.max(nd - 1, 0);
    const starts = new Int32Array(count + 1);
    const buf = new Uint16Array(Math.max(total, 1));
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
        buf[pos++] = isControl(c) ? controlPicture(c) : c;
      }
      buf[pos++] = LF;
    }
    for (d = 1; d < nd; d++) {
      starts[nf + d - 1] = pos;
      const name = M.dirName[d];
      for (k = 0; k < name.length; k++) {
        const c = name.charCodeAt(k);
        buf[pos++] = isControl(c) ? controlPicture(c) : c;
      }
      buf[pos++] = LF;
    }
    starts[count] = pos;
    const raw = new TextDecoder('utf-16le').decode(buf.subarray(0, pos));
    let lower = raw.toLowerCase();
    if (lower.length !== raw.length) {
      // A few letters grow when lower-cased: lower each name on its own.
      const parts = new Array(count);
      for (k = 0; k < count; k++) parts[k] = raw.slice(starts[k], starts[k + 1] - 1).toLowerCase();
      pos = 0;
      for (k = 0; k < count; k++) { starts[k] = pos; pos += parts[k].length + 1; }
      starts[count] = pos;
      lower = parts.join('\n') + (count ? '\n' : '');
    }
    this.hay = lower;
    this.starts = starts;
    this.count = count;
  }

  // The matching items, folders first, each group in catalogue order.
  run(q) {
    this.build();
    const hay = this.hay, starts = this.starts, count = this.count, nf = this.m.nf;
    const files = [], dirs = [];
    let lq = q.toLowerCase(), k = 0, pos, lit;
    const add = function (e) { if (e < nf) files.push(e); else dirs.push(~(e - nf + 1)); };
    // "*" alone matches every name, "*text*" is the plain search for text.
    if (/^\*+$/.test(lq)) lq = '';
    else if (/^\*[^*?]+\*$/.test(lq)) lq = lq.slice(1, -1);
    const end = starts[count];
    if (!lq) {
      for (k = 0; k < count; k++) add(k);
    } else if (/^\*[^*?]+$/.test(lq)) {
      // "*.jpg": every name ends with a line break, so look for the text and it.
      lit = lq.slice(1) + '\n';
      for (pos = hay.indexOf(lit); pos >= 0; pos = hay.indexOf(lit, starts[k + 1])) {
        while (starts[k + 1] <= pos) k++;
        add(k);
      }
    } else if (/^[^*?]+\*$/.test(lq)) {
      // "report*": the text right after a line break, or at the very start.
      lit = lq.slice(0, -1);
      pos = hay.lastIndexOf(lit, 0) === 0 ? 0 : hay.indexOf('\n' + lit);
      if (pos > 0) pos++;
      while (pos >= 0 && pos < end) {
        while (starts[k + 1] <= pos) k++;
        add(k);
        pos = hay.indexOf('\n' + lit, starts[k + 1] - 1);
        if (pos >= 0) pos++;
      }
    } else if (/[*?]/.test(lq)) {
      const re = globToRegExp(lq);
      let m;
      while ((m = re.exec(hay)) !== null) {
        pos = m.index;
        if (pos >= end) break; // the empty line after the last name
        while (starts[k + 1] <= pos) k++;
        add(k);
        if (m[0].length === 0) re.lastIndex++;
      }
    } else {
      pos = hay.indexOf(lq);
      while (pos >= 0) {
        while (starts[k + 1] <= pos) k++;
        add(k);
        pos = hay.indexOf(lq, starts[k + 1]);
      }
    }
    const out = new Int32Array(dirs.length + files.length);
    out.set(dirs, 0);
    out.set(files, dirs.length);
    return out;
  }
}
