// The data block read directly, as the program fills it: no title and no
// source root, whatever they hold, can pose as another value or as records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readBlock } from '../src/block.mjs';
import { fillTemplate, recordBlock, joinLines, templatePath, DEFAULTS } from './support.mjs';
import { richTree } from './fixtures.mjs';

// What the script receives of a page: the text after the PLAINTEXT start tag,
// with the HTML parser's line breaks (CR LF and CR become LF).
const template = readFileSync(templatePath, 'utf8').replace(/^\uFEFF/, '');
function blockOf(page) {
  const tag = '<plaintext id="ostrivel-data" hidden>';
  return page.slice(page.indexOf(tag) + tag.length).replace(/\r\n?/g, '\n');
}
// Fills the template as the program does; the records are those of tree
// under the root as the run walked it (the source root before "\" became "/").
function filled(values, tree = richTree()) {
  const v = { ...DEFAULTS, ...values };
  const block = recordBlock(v.root.replace(/\\/g, '/'), tree);
  const fill = (text) => fillTemplate(text, {
    ...v, numFiles: block.numFiles, numDirs: block.numDirs, totSize: block.totSize, dirData: joinLines(block.lines),
  });
  // The title as the page must show it: what the program made of it, as text.
  const title = fill('[TITLE]').replace(/\r\n$/, '').replace(/\r\n?/g, '\n');
  return { text: blockOf(fill(template)), block, title };
}
function read(text, pieceSize = 0) {
  const chunks = [];
  if (!pieceSize) chunks.push(text);
  else for (let i = 0; i < text.length; i += pieceSize) chunks.push(text.slice(i, i + pieceSize));
  return readBlock(chunks);
}

const FORGED_RECORD = 'D.p(["/forged*0*-","evil.exe*666*2018/1/1 0:00:00",666,""])';
const CASES = [
  ['plain values', {}],
  ['a title with line breaks, keys and records', { title: `Evil\nroot=/forged\\\nrecords:\n${FORGED_RECORD}\ntitle=again` }],
  ['a title holding every placeholder', {
    title: '[APP NAME][TITLE][LINK FILES]\n[SOURCE ROOT]\\\n[NUM FILES]\n[DIR DATA]\ntitle=[TOT SIZE]',
  }],
  ['a title of the block\'s marker and nothing else', { title: '\nostrivel-page-data\nroot=\\\n' }],
  ['a root with line breaks, keys and records', {
    root: `/tmp/x\nsize=1\nroot=/forged\n${FORGED_RECORD}\ntitle=Forged\n`, title: 'T',
  }],
  ['a root holding placeholders and the record block', { root: '/r/[NUM FILES]/[DIR DATA]/[TITLE]/' + FORGED_RECORD, title: '' }],
  ['a Windows root with backslashes and a line break', { root: 'C:\\Data\\two\r\nlines\\' + FORGED_RECORD, title: 'x' }],
  ['a root and a title that both try', {
    root: '/a\ntitle=from the root\n' + FORGED_RECORD, title: `[SOURCE ROOT]\n${FORGED_RECORD}\n[DIR DATA]`,
  }],
  ['a root with a line break and the placeholders', { root: '/r/[NUM DIRS]\n[DIR DATA]\ntitle=x\n' + FORGED_RECORD }],
  ['a root holding the record block and the title\'s key', { root: '/r/[DIR DATA]\ntitle=T\n', title: 'T\n[DIR DATA]' }],
  ['an empty root and title', { root: '', title: '' }],
  ['the root of a file system', { root: '/' }],
  ['a drive root', { root: 'C:\\' }],
  ['a root with a trailing separator', { root: '/data/' }],
];

test('no title and no root can pose as a value or as records', () => {
  for (const [what, values] of CASES) {
    const { text, block, title } = filled(values);
    for (const size of [0, 1, 7, 4096]) {
      const page = read(text, size);
      assert.ok(page && page.model, `${what}: the page reads (pieces of ${size})`);
      const { model, meta } = page;
      assert.equal(model.nd, block.numDirs, `${what}: the run's folders and no others`);
      assert.equal(model.nf, block.numFiles, `${what}: the run's files and no others`);
      assert.equal(meta.title, title, `${what}: the title as text`);
      const walked = (values.root ?? DEFAULTS.root).replace(/\\/g, '/').replace(/\r\n?/g, '\n');
      assert.equal(model.dirPath[0], walked, `${what}: the root from its record`);
      assert.deepEqual([meta.files, meta.dirs, meta.size], [String(block.numFiles), String(block.numDirs), String(block.totSize)], what);
      assert.deepEqual([meta.app, meta.ver, meta.linkfiles], ['Ostrivel', '1.0', 'false'], what);
      for (let d = 0; d < model.nd; d++) assert.ok(!model.dirPath[d].startsWith('/forged'), `${what}: no forged folder`);
    }
  }
});

test('the unfilled template and damaged blocks', () => {
  assert.deepEqual(read(blockOf(template)), { template: true });
  const { text } = filled({});
  const damaged = [
    ['no block', ''],
    ['no root line end', text.replace('\\\n', '\n')],
    ['a value missing', text.replace(/\nver=[^\n]*/, '')],
    ['no title', text.slice(0, text.lastIndexOf('title='))],
    ['no records', text.replace(/D\.p\(\[[^\n]*\n/g, '')],
  ];
  for (const [what, t] of damaged) assert.equal(read(t), null, what);
});
