// The export of ostrivel-cli loaded into DuckDB (@duckdb/node-api): its
// folder totals are the page's, read from the page of the same run with the
// page's own reader; ids and parent ids form one tree; kinds, names and times
// come through. Runs when the build passes the program's path in OSTRIVEL_CLI.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, readFileSync, symlinkSync, utimesSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { DuckDBInstance } from '@duckdb/node-api';
import { tempDir, templatePath } from './support.mjs';
import { readBlock } from '../src/block.mjs';
import { fileName, fileTime } from '../src/model.mjs';

const cli = process.env.OSTRIVEL_CLI;
let usable = false;
try { accessSync(cli || '', constants.X_OK); usable = process.platform !== 'win32'; } catch { /* not built */ }
const skip = usable ? false : 'ostrivel-cli is not part of this build';

// 2018-12-08 09:30:00 UTC; the run's local time is UTC+8.
const T0 = Date.UTC(2018, 11, 8, 9, 30, 0) / 1000;
const ODD = ['say "hi".txt', 'two\nlines.txt', 'back\\slash.txt', 'tab\there.txt', '=1+2.csv', 'R&D <b>.txt', '报告 2018.docx'];
const TREE = {
  '': [['readme.md', 2048], ['empty.bin', 0], ...ODD.map((n, i) => [n, 11 + i])],
  'Music': [['song.mp3', 4000000]],
  'Music/Live': [['live.flac', 3000000]],
  'Empty': [],
  'Deep/a/b/c': [['bottom.txt', 7]],
  'q"uote\nd dir': [['inside.txt', 5]],
};
const BAD = Buffer.from([0x62, 0x61, 0x64, 0xff, 0xfe, 0x2e, 0x74, 0x78, 0x74]); // "bad\xff\xfe.txt"

let tmp, src, out, pagePath, exportPath, db, conn;
const env = { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', TZ: 'Asia/Shanghai' };
const runCli = (args) => execFileSync(cli, ['-q', '--template', templatePath, ...args], { env, encoding: 'utf8' });
const rows = async (sql) => (await conn.runAndReadAll(sql)).getRowObjectsJson();

before(async () => {
  if (skip) return;
  tmp = tempDir('ostrivel-export-');
  src = join(tmp.dir, 'Data set');
  out = join(tmp.dir, 'out');
  mkdirSync(out);
  let k = 0;
  for (const [rel, list] of Object.entries(TREE)) {
    const dir = join(src, rel);
    mkdirSync(dir, { recursive: true });
    for (const [name, size] of list) {
      writeFileSync(join(dir, name), Buffer.alloc(size, 0x61));
      utimesSync(join(dir, name), T0 + k, T0 + k++);
    }
  }
  // More files than DuckDB reads to guess the column types: every row it
  // reads is a file's, the folders' rows come after them.
  mkdirSync(join(src, 'Many'));
  for (let i = 0; i < 20500; i++) writeFileSync(join(src, 'Many', `m${i}`), '');
  const bad = Buffer.concat([Buffer.from(join(src, 'Music') + '/'), BAD]);
  writeFileSync(bad, 'xyz');
  // A link back up: listed, never entered.
  symlinkSync('..', join(src, 'Music', 'up'));
  exportPath = join(out, 'tree.ndjson');
  const printed = runCli(['--export', exportPath, src, out]).split('\n');
  pagePath = printed[0];
  assert.equal(printed[1], exportPath, 'the page\'s path, then the export\'s');
  db = await DuckDBInstance.create(':memory:');
  conn = await db.connect();
  await conn.run(`CREATE TABLE t AS SELECT * FROM read_json_auto('${exportPath}')`);
});
after(() => {
  conn?.closeSync?.();
  tmp?.remove();
});

// The page's model, read as the page reads its data block.
function pageModel() {
  const text = readFileSync(pagePath, 'utf8').replace(/\r\n/g, '\n');
  const block = readBlock([text.slice(text.indexOf('\nostrivel-page-data\n'))]);
  assert.ok(block && block.model, 'the page has its data block');
  return block.model;
}

test('DuckDB reads the export as it is, with the columns and types an engine needs', { skip }, async () => {
  const columns = Object.fromEntries((await rows('DESCRIBE t')).map((r) => [r.column_name, r.column_type]));
  assert.deepEqual(columns, {
    id: 'VARCHAR', parent_id: 'VARCHAR', kind: 'VARCHAR', name: 'VARCHAR', path: 'VARCHAR', size: 'BIGINT',
    mtime: 'TIMESTAMP', mtime_text: 'VARCHAR', own_bytes: 'BIGINT', own_files: 'BIGINT', total_bytes: 'BIGINT',
    total_files: 'BIGINT',
  });
  // One JSON object a line, every time with its UTC offset.
  const lines = readFileSync(exportPath, 'utf8').split('\n');
  assert.equal(lines.pop(), '', 'the last line ends with a line break');
  for (const line of lines) {
    const row = JSON.parse(line);
    if (row.mtime !== null) assert.match(row.mtime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00$/, line);
  }
  const [{ n }] = await rows('SELECT count(*) AS n FROM t');
  assert.equal(Number(n), lines.length);
});

test('the totals of every folder are the page\'s, and its files are the page\'s', { skip }, async () => {
  const m = pageModel();
  const folders = await rows("SELECT path, kind, own_bytes, own_files, total_bytes, total_files, size, mtime_text FROM t WHERE kind <> 'file'");
  assert.equal(folders.length, m.nd);
  const byPath = new Map(folders.map((r) => [r.path, r]));
  for (let d = 0; d < m.nd; d++) {
    const r = byPath.get(m.dirPath[d]);
    assert.ok(r, m.dirPath[d]);
    assert.deepEqual([+r.own_bytes, +r.own_files, +r.total_bytes, +r.total_files, +r.size, r.mtime_text],
      [m.dirOwn[d], m.fileStart[d + 1] - m.fileStart[d], m.totSize[d], m.totFiles[d], m.totSize[d], m.dirTime[d]], m.dirPath[d]);
  }
  // Files: the same names, sizes and local texts under the same folders.
  const files = await rows("SELECT f.name, f.size, f.mtime_text, p.path AS folder FROM t f JOIN t p ON f.parent_id = p.id WHERE f.kind = 'file'");
  assert.equal(files.length, m.nf);
  const key = (folder, name, size, time) => JSON.stringify([folder, name, size, time]);
  const fromPage = [];
  for (let d = 0; d < m.nd; d++) {
    for (let f = m.fileStart[d]; f < m.fileStart[d + 1]; f++) fromPage.push(key(m.dirPath[d], fileName(m, f), m.fileSize[f], fileTime(m, f)));
  }
  assert.deepEqual(files.map((r) => key(r.folder, r.name, +r.size, r.mtime_text)).sort(), fromPage.sort());
  // And in SQL: a folder's total is the sum of the files below it.
  const [check] = await rows(`
    WITH RECURSIVE up(file, folder) AS (
      SELECT id, parent_id FROM t WHERE kind = 'file'
      UNION ALL SELECT up.file, t.parent_id FROM up JOIN t ON t.id = up.folder WHERE t.parent_id IS NOT NULL)
    SELECT count(*) AS wrong FROM t d LEFT JOIN (
      SELECT up.folder, sum(f.size) AS bytes, count(*) AS n FROM up JOIN t f ON f.id = up.file GROUP BY up.folder) s
      ON s.folder = d.id
    WHERE d.kind <> 'file' AND (coalesce(s.bytes, 0) <> d.total_bytes OR coalesce(s.n, 0) <> d.total_files)`);
  assert.equal(Number(check.wrong), 0);
});

test('ids and parent ids form one tree; kinds, names and times come through', { skip }, async () => {
  const all = await rows('SELECT id, parent_id, kind, name, path, mtime, epoch(mtime) AS epoch, mtime_text FROM t');
  const byId = new Map(all.map((r) => [r.id, r]));
  assert.equal(byId.size, all.length, 'ids are unique');
  const roots = all.filter((r) => r.parent_id === null);
  assert.deepEqual(roots.map((r) => [r.kind, r.path, r.name]), [['folder', src, src]]);
  for (const r of all) {
    let x = r, steps = 0;
    while (x.parent_id !== null && steps++ < 100) {
      const up = byId.get(x.parent_id);
      assert.ok(up && up.kind === 'folder', `${r.path}: its parent is a folder`);
      assert.ok(r.path.startsWith(up.path + '/'), `${r.path} lies in ${up.path}`);
      x = up;
    }
    assert.equal(x, roots[0], `${r.path} leads to the root`);
  }
  const at = (rel) => all.find((r) => r.path === join(src, rel));
  assert.equal(at('Music/up').kind, 'link', 'a link listed but not entered');
  assert.equal(at('Music').kind, 'folder');
  assert.equal(at('Music/song.mp3').kind, 'file');
  assert.equal(all.filter((r) => r.kind === 'link').length, 1);
  for (const name of [...ODD, 'q"uote\nd dir', 'inside.txt']) {
    assert.equal(all.filter((r) => r.name === name).length, 1, JSON.stringify(name));
  }
  assert.equal(at('q"uote\nd dir/inside.txt').name, 'inside.txt');
  // A name that is not UTF-8: its bytes become U+FFFD, one each.
  assert.equal(at('Music/bad\ufffd\ufffd.txt').name, 'bad\ufffd\ufffd.txt');
  // Times: the file's own moment, and the page's local text of it.
  const readme = at('readme.md');
  assert.equal(Number(readme.epoch), T0);
  assert.equal(readme.mtime_text, '2018/12/8 17:30:00');
});

test('from DuckDB into Parquet; CSV with the same columns; the same ids from run to run', { skip }, async () => {
  const parquet = join(out, 'tree.parquet');
  await conn.run(`COPY (SELECT * FROM t) TO '${parquet}' (FORMAT parquet)`);
  const [p] = await rows(`SELECT count(*) AS n, sum(size) FILTER (WHERE kind = 'file') AS bytes FROM '${parquet}'`);
  const [j] = await rows("SELECT count(*) AS n, max(total_bytes) AS bytes FROM t");
  assert.deepEqual([p.n, p.bytes], [j.n, j.bytes]);

  const csvPath = join(out, 'tree.csv');
  assert.equal(runCli(['--no-page', '--export', csvPath, '--export-format', 'csv', src, join(tmp.dir, 'nowhere')]), csvPath + '\n');
  assert.ok(!existsSync(join(tmp.dir, 'nowhere')), 'no page, and no folder for it');
  // Read as text, so that only the cells are compared; a cell that a
  // spreadsheet would take for a formula has a "'" before it.
  const cols = 'id, parent_id, kind, name, path, size, mtime_text, own_bytes, own_files, total_bytes, total_files';
  const json = `SELECT ${cols.split(', ').map((c) => `${c}::VARCHAR AS ${c}`).join(', ')} FROM t`;
  const csv = `SELECT ${cols.replace('name', "regexp_replace(name, '^''([=+@-])', '\\1') AS name")}
    FROM read_csv('${csvPath}', header = true, all_varchar = true)`;
  const diff = await rows(`SELECT count(*) AS n FROM ((${json} EXCEPT ${csv}) UNION ALL (${csv} EXCEPT ${json}))`);
  const [c] = await rows(`SELECT count(*) AS n FROM read_csv('${csvPath}', header = true, all_varchar = true)`);
  assert.equal(c.n, j.n);
  assert.equal(Number(diff[0].n), 0, 'the CSV rows are the JSON rows, ids included');
});
