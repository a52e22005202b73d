// Matching two snapshots in node, on record blocks written as the programs
// write them: what counts as the same item, and what as a change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseRecords } from '../src/parser.mjs';
import { diffModels, changesUnder, changeOf, SAME, ADDED, GREW, SHRANK } from '../src/diff.mjs';
import { fileName } from '../src/model.mjs';
import { recordBlock } from './support.mjs';

// raw: the block's text changed as a program could write it (recordBlock writes "&" as "&amp;").
const model = (root, tree, raw = (x) => x) => parseRecords([raw(recordBlock(root, tree).lines.join('\n') + '\n')], 0, root);
const T = '2020/1/1 1:00:00';
const change = (m, name) => {
  for (let f = 0; f < m.nf; f++) if (fileName(m, f) === name) return f;
  for (let d = 0; d < m.nd; d++) if (m.dirName[d] === name) return ~d;
  throw new Error(name);
};

test('items match by their path below each root, whatever the roots and however a name is written', () => {
  const old = model('C:/', { time: T, files: [['a&b.txt', 5, T], ['A.txt', 1, T], ['moved.txt', 7, T]],
    dirs: [{ name: 'x', time: T, files: [['f.txt', 3, T]], dirs: [{ name: 'y', time: T, files: [['g.txt', 2, T]] }] }] });
  // The same tree under another root, "&" written as a numeric reference, a
  // name that differs only in case, and a file moved to another folder.
  const now = model('/mnt/backup/disk', { time: T, files: [['a&b.txt', 5, T], ['a.txt', 1, T]],
    dirs: [{ name: 'x', time: T, files: [['f.txt', 4, T], ['moved.txt', 7, T]], dirs: [{ name: 'y', time: T, files: [['g.txt', 1, T]] }] }] },
  (text) => text.replace('a&amp;b.txt', 'a&#38;b.txt'));
  assert.equal(now.pieces[0].includes('a&#38;b.txt'), true);
  const d = diffModels(now, old);
  const cases = [['a&b.txt', SAME], ['a.txt', ADDED], ['f.txt', GREW], ['g.txt', SHRANK], ['moved.txt', ADDED], ['x', GREW], ['y', SHRANK]];
  for (const [name, kind] of cases) assert.equal(changeOf(d, change(now, name)), kind, name);
  const c = changesUnder(d, 0);
  const removed = [];
  for (let i = 0; i < c.length; i++) if (c.side[i]) removed.push([fileName(old, c.code[i]), c.delta[i]]);
  assert.deepEqual(removed.sort(), [['A.txt', -1], ['moved.txt', -7]]);
  assert.equal(d.under[0], c.length);
});

test('folders of one name in different places, and one snapshot empty of files, match as they should', () => {
  const tree = (size) => ({ time: T, dirs: [
    { name: 'a', time: T, dirs: [{ name: 'same', time: T, files: [['f', size, T]] }] },
    { name: 'b', time: T, dirs: [{ name: 'same', time: T, files: [['f', 10, T]] }] },
  ] });
  const d = diffModels(model('/r', tree(20)), model('/s', tree(10)));
  const now = d.m;
  const grown = [];
  for (let f = 0; f < now.nf; f++) if (changeOf(d, f) !== SAME) grown.push(now.dirPath[now.fileDir[f]]);
  assert.deepEqual(grown, ['/r/a/same']);
  const empty = diffModels(model('/r', tree(20)), model('/s', { time: T }));
  assert.equal(changesUnder(empty, 0).length, 6, 'every folder and file is new');
});
