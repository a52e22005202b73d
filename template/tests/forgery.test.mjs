// Pages made by ostrivel-cli whose title or source root try to pose as other
// values of the page or as records: the page shows the run's records, its
// real root and the title as text. Runs when the build passes the program's
// path in OSTRIVEL_CLI.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { tempDir, launch, openPage, rowTexts, templatePath, searchFor } from './support.mjs';

const cli = process.env.OSTRIVEL_CLI;
let usable = false;
try { accessSync(cli || '', constants.X_OK); usable = true; } catch { /* not built */ }
const skip = usable ? false : 'ostrivel-cli is not part of this build';

const FORGED = 'D.p(["/forged*0*-","evil.exe*666*2018/1/1 0:00:00",666,""])';
const EVIL_TITLE = `Evil\nroot=/forged\nrecords:\n${FORGED}\ntitle=Forged\\`;
// A root folder whose name holds line breaks, the keys of the data block and
// a record; the folder above it holds '","' and a placeholder.
const ROOT_NAME = `x\nroot=\nrecords:\nsize=1\n${FORGED.replaceAll('/', '_')}\ntitle=Forged`;
const PARENT_NAME = 'p","q*1*2018 [NUM FILES]';

let browser, tmp;
before(async () => {
  if (skip) return;
  browser = await launch();
  tmp = tempDir('ostrivel-forgery-');
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});
function run(t, src, title) {
  const out = join(tmp.dir, 'out-' + Math.random().toString(36).slice(2));
  mkdirSync(out);
  const path = execFileSync(cli, ['-q', '--template', templatePath, '-t', title, src, out], {
    env: { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', TZ: 'UTC' }, encoding: 'utf8',
  }).trim();
  return pathToFileURL(path).href;
}
async function open(t, url) {
  const p = await openPage(browser, url);
  t.after(() => p.close());
  return p;
}
// Everything the page knows of as a file or a folder.
async function everything(page) {
  await searchFor(page, '*');
  const names = await rowTexts(page, 'list');
  await searchFor(page, '');
  return names;
}

test('a title with line breaks, the block\'s keys and a record stays the title', { skip }, async (t) => {
  const src = join(tmp.dir, 'plain');
  mkdirSync(join(src, 'sub'), { recursive: true });
  writeFileSync(join(src, 'real.txt'), 'abc');
  const { page, problems } = await open(t, run(t, src, EVIL_TITLE));
  assert.equal(await page.locator('#title').textContent(), EVIL_TITLE);
  assert.equal(await page.locator('#root').textContent(), src);
  assert.deepEqual(await rowTexts(page, 'tree'), [src, 'sub']);
  assert.deepEqual(await rowTexts(page, 'list'), ['sub', 'real.txt']);
  assert.deepEqual((await everything(page)).sort(), ['real.txt', 'sub']);
  assert.match(await page.locator('#stats').innerText(), /文件\s*1\b[\s\S]*文件夹\s*2\b/);
  // The title's line breaks show as pictures.
  assert.equal(await page.locator('#title .cc').first().getAttribute('data-c'), '\u240A');
  assert.deepEqual(problems, []);
});

test('a source root with line breaks, keys, a record and \'","\' is shown as the root', { skip }, async (t) => {
  const src = join(tmp.dir, PARENT_NAME, ROOT_NAME);
  mkdirSync(join(src, 'inner'), { recursive: true });
  writeFileSync(join(src, 'real.txt'), 'abc');
  const title = '[SOURCE ROOT] 快照';
  const { page, problems } = await open(t, run(t, src, title));
  assert.equal(await page.locator('#root').textContent(), src);
  assert.equal((await rowTexts(page, 'tree'))[0], src);
  // Only what is on disk below the root, or nothing where the platform's
  // records cannot hold such a root; never the forged file or folder.
  const all = await everything(page);
  assert.ok(all.every((n) => n === 'real.txt' || n === 'inner'), JSON.stringify(all));
  const files = all.filter((n) => n === 'real.txt').length;
  assert.match(await page.locator('#stats').innerText(), new RegExp(`文件\\s*${files}\\b`));
  // The title asked for the root as the program filled it in, counts included.
  const shown = await page.locator('#title').textContent();
  assert.ok(shown.endsWith(' 快照') && shown.startsWith(tmp.dir), shown);
  assert.ok(!shown.includes('[NUM FILES]'));
  assert.deepEqual(problems, []);
});
