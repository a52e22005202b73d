// Reads another snapshot page, opened or dropped, as the page reads its own:
// the file's text up to its data block is the template's, the block after the
// PLAINTEXT start tag is handed to the same reader. Nothing in it is run.
import { readBlock } from './block.mjs';

// Written in two parts so that the script, which the page holds before its
// data block, never holds the tag itself.
const BLOCK_TAG = '<plain' + 'text id="ostrivel-data"';

// The data block of a page's text, with its line breaks as the HTML parser
// hands them over (CR LF and CR become LF); null when the text has none.
export function blockOfPage(text) {
  const at = text.indexOf(BLOCK_TAG);
  if (at < 0) return null;
  const open = text.indexOf('>', at);
  if (open < 0) return null;
  return text.slice(open + 1).replace(/\r\n?/g, '\n');
}

// { model, meta, name } of a page's text, or { error } saying why not.
export function pageOfText(text, name) {
  const block = blockOfPage(text);
  if (block === null) return { error: 'notPage', name: name };
  const data = readBlock([block]);
  if (!data) return { error: 'broken', name: name };
  if (data.template) return { error: 'template', name: name };
  return { model: data.model, meta: data.meta, name: name };
}

// Reads a File (from a file input or a drop) as UTF-8 text; works from file://.
export function readPageFile(file) {
  return new Promise(function (resolve) {
    const reader = new FileReader();
    reader.onload = function () { resolve(pageOfText(String(reader.result), file.name)); };
    reader.onerror = function () { resolve({ error: 'unreadable', name: file.name }); };
    reader.readAsText(file, 'utf-8');
  });
}
