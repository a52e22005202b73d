// ostrivel-cli --link-files: names in the page open the real files. The link
// of every file, however its names are spelt, must lead back to that file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { tempDir, launch, openPage, templatePath, searchFor } from './support.mjs';

const cli = process.env.OSTRIVEL_CLI;
let usable = false;
try { accessSync(cli || '', constants.X_OK); usable = true; } catch { /* not built */ }
const skip = usable ? false : 'ostrivel-cli is not part of this build';

// Names a URL must encode: spaces, "#", "%", "?", brackets that look like a
// placeholder, quotes, a backslash and characters beyond ASCII.
const FILES = ['plain.txt', 'x#1 %20?.txt', 'say "hi" \\ back.txt', '报告 2018.docx', "it's (1).md"];
const FOLDER = 'a b/[NUM FILES]';

let browser, tmp, src, out;
before(async () => {
  if (skip) return;
  browser = await launch();
  tmp = tempDir('ostrivel-links-');
  src = join(tmp.dir, 'Data #1 %');
  mkdirSync(join(src, FOLDER), { recursive: true });
  for (const n of FILES) writeFileSync(join(src, FOLDER, n), n);
  writeFileSync(join(src, 'top.txt'), 'top');
  out = join(tmp.dir, 'out');
  mkdirSync(out);
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

function makePage(extra) {
  return execFileSync(cli, ['-q', '--template', templatePath, ...extra, src, out], {
    env: { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', TZ: 'UTC' }, encoding: 'utf8',
  }).trim();
}

// The href of each file row in view, by the name it shows.
async function fileLinks(page) {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('#list .vrow')].filter((r) => r.style.display !== 'none')
      .map((r) => r.querySelector('.namecell .t a'))
      .filter(Boolean)
      .map((a) => [a.textContent, a.href])));
}

test('with --link-files every file name links to the file itself', { skip }, async (t) => {
  const path = makePage(['--link-files']);
  const { page, problems, close } = await openPage(browser, pathToFileURL(path).href + '#/' + FOLDER.split('/').map(encodeURIComponent).join('/'));
  t.after(close);
  await page.waitForFunction(() => document.querySelector('#crumbs .here')?.textContent === '[NUM FILES]');
  const links = await fileLinks(page);
  assert.deepEqual(Object.keys(links).sort(), [...FILES].sort());
  for (const n of FILES) {
    assert.match(links[n], /^file:\/\/\//);
    assert.equal(fileURLToPath(links[n]), join(src, FOLDER, n), n);
  }
  // Search results link the same way.
  await searchFor(page, 'top');
  const found = await fileLinks(page);
  assert.deepEqual(Object.keys(found), ['top.txt']);
  assert.equal(fileURLToPath(found['top.txt']), join(src, 'top.txt'));
  assert.deepEqual(problems, []);
});

test('--link-files=URL puts the files below that root; without it names are no links', { skip }, async (t) => {
  const path = makePage(['--link-files=https://files.example/share']);
  const { page, close } = await openPage(browser, pathToFileURL(path).href);
  t.after(close);
  assert.deepEqual(await fileLinks(page), { 'top.txt': 'https://files.example/share/top.txt' });

  const plain = makePage([]);
  const second = await openPage(browser, pathToFileURL(plain).href);
  t.after(second.close);
  assert.deepEqual(await fileLinks(second.page), {});
  assert.equal(await second.page.locator('#list .vrow .namecell .t').filter({ hasText: 'top.txt' }).count(), 1);
});
