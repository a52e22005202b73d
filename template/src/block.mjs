// The data block at the end of the page, after its PLAINTEXT start tag:
//
//   ostrivel-page-data
//   app=...            one line each, the program's own single-line values
//   ...
//   size=...
//   root=SOURCE ROOT\  the source root, up to the first "\"
//   D.p([...])         the records, one a line
//   title=TITLE        the title, to the end of the block
//
// The program fills the values in a fixed order and scans earlier values again
// for later placeholders, so a title or a root may hold other values, even the
// record block. Read this way none of them can pose as another: the fixed
// values hold no line break; the program writes the root with "/" for every
// "\" and the records hold no "\" either, so the first "\" after "root=" is
// the template's own; the records are the lines after it for as long as they
// are records; and whatever follows them is the title's.
import { LF } from './chars.mjs';
import { parseRecords } from './parser.mjs';

const MARK = 'ostrivel-page-data';
const KEYS = ['app', 'ver', 'date', 'time', 'link', 'linkfiles', 'protocol', 'linkroot', 'files', 'dirs', 'size'];
const ROOT = 'root=', TITLE = 'title=';
const ROOT_END = '\\\n';

// The fixed values and the root of the head of the block, with recordsAt
// where the records start; null when the head is damaged or not all there.
export function readHead(text) {
  let pos = text.charCodeAt(0) === LF ? 1 : 0; // the line break after the start tag
  if (!text.startsWith(MARK + '\n', pos)) return null;
  pos += MARK.length + 1;
  const meta = {};
  for (const key of KEYS) {
    const end = text.indexOf('\n', pos);
    if (end < 0 || !text.startsWith(key + '=', pos)) return null;
    meta[key] = text.slice(pos + key.length + 1, end);
    pos = end + 1;
  }
  if (!text.startsWith(ROOT, pos)) return null;
  const end = text.indexOf('\\', pos + ROOT.length);
  if (end < 0 || !text.startsWith(ROOT_END, end)) return null;
  meta.root = text.slice(pos + ROOT.length, end);
  meta.recordsAt = end + ROOT_END.length;
  return meta;
}

// The title: everything after its key, but the line break that ends the page.
export function readTitle(rest) {
  if (!rest.startsWith(TITLE)) return null;
  return rest.slice(TITLE.length).replace(/\r?\n$/, '');
}

// Reads the whole block, as the pieces the HTML parser handed over. Returns
// { model, meta } for a page; { template: true } for the unfilled template;
// null when the block is damaged. meta holds the fixed values, the root as
// filled in and the title.
//
// With partial, a block whose records stop before the title (a page cut short)
// still gives its records: meta.cut says so.
export function readBlock(chunks, partial = false) {
  // The head is read once the end of a root may be in it (a root that holds
  // the record block makes it long).
  let head = '', used = 0, meta = null, from = 0;
  while (!meta && used < chunks.length) {
    head += chunks[used++];
    const at = head.indexOf(ROOT_END, from);
    if (at >= 0) { meta = readHead(head); from = at + 1; } else from = Math.max(head.length - 1, 0);
  }
  if (!meta) return null;
  const pieces = [head.slice(meta.recordsAt)].concat(chunks.slice(used));
  const model = parseRecords(pieces, meta.files, meta.root, [meta.files, meta.dirs, meta.size]);
  if (!model.nd && model.rest.startsWith('[DIR ' + 'DATA]')) return { template: true };
  meta.title = readTitle(model.rest);
  model.rest = null;
  if (!model.nd) return null;
  if (meta.title === null) {
    if (!partial) return null;
    meta.title = '';
    meta.cut = true;
  }
  return { model: model, meta: meta };
}
