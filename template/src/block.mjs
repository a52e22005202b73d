// The data block at the end of the page, after its PLAINTEXT start tag: the
// fixed values as "key=value" lines, then the title, the source root and the
// directory records. The title and the root may hold any character, line
// breaks included, so each ends at the next key that follows it.
const MARK = 'ostrivel-page-data';
const KEYS = ['app', 'ver', 'date', 'time', 'link', 'linkfiles', 'protocol', 'linkroot', 'files', 'dirs', 'size', 'title', 'root'];
const RECORDS = '\nrecords:\n';

// The values of the head, with recordsAt where the records start, or null.
export function readHead(text) {
  const meta = {};
  let pos = text.indexOf(MARK);
  if (pos < 0) return null;
  for (let i = 0; i < KEYS.length; i++) {
    const tag = '\n' + KEYS[i] + '=', at = text.indexOf(tag, pos);
    if (at < 0) return null;
    const start = at + tag.length;
    let end;
    if (KEYS[i] === 'title') end = text.indexOf('\nroot=', start);
    else if (KEYS[i] === 'root') end = text.indexOf(RECORDS, start);
    else end = text.indexOf('\n', start);
    if (end < 0) return null;
    meta[KEYS[i]] = text.slice(start, end);
    pos = end;
  }
  meta.recordsAt = pos + RECORDS.length;
  return meta;
}

// Splits the block, as the pieces the HTML parser handed over, into its fixed
// values (meta) and the pieces of the record block. meta is null when the
// block is damaged; template is true for the unfilled template.
export function readBlock(chunks) {
  // The few fixed values come first; the records follow in the pieces as they are.
  let head = '', used = 0;
  while (used < chunks.length && head.indexOf(RECORDS) < 0) head += chunks[used++];
  const meta = readHead(head);
  while (meta && used < chunks.length && head.indexOf('])\n', meta.recordsAt) < 0) head += chunks[used++];
  const pieces = meta ? [head.slice(meta.recordsAt)].concat(chunks.slice(used)) : [];
  const template = pieces.length === 1 && pieces[0].replace(/\s+$/, '') === '[DIR ' + 'DATA]';
  return { meta: meta, pieces: pieces, template: template };
}
