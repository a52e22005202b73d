// The largest files and folders, the choice of files and folders in the
// results and their order by size, the filters with and without a search,
// and the totals per kind and extension.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { makePage, tempDir, launch, openPage, rowTexts, searchFor, waitForFolder } from './support.mjs';
import { richTree, ROOT } from './fixtures.mjs';

let browser, tmp, url, bigUrl;
const BIG = [];
before(async () => {
  browser = await launch();
  tmp = tempDir();
  url = makePage(tmp.dir, richTree(), { root: ROOT });
  // Enough items that the results sort by the prepared orders, not by comparison.
  let seed = 7;
  const rnd = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296);
  const dirs = [];
  for (let d = 0; d < 60; d++) {
    const files = [];
    for (let f = 0; f < 400; f++) {
      const name = `${['Zeta', 'alpha', 'Beta', 'ÉCLAIR', 'gamma'][f % 5]} ${Math.floor(rnd() * 1e9)}.${['jpg', 'txt', 'mp3'][f % 3]}`;
      const file = [name, Math.floor(rnd() * 5e6), `20${10 + Math.floor(rnd() * 10)}/${1 + Math.floor(rnd() * 12)}/${1 + Math.floor(rnd() * 28)} 1:02:03`];
      files.push(file);
      BIG.push(file);
    }
    dirs.push({ name: `dir ${String(d).padStart(2, '0')}`, time: '2020/1/1 0:00:00', files });
  }
  bigUrl = makePage(tmp.dir, { time: '2020/1/1 0:00:00', dirs }, { root: '/big', fileName: 'big.html' });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});
async function open(t, target = url, options = {}) {
  const p = await openPage(browser, target, options);
  t.after(() => p.close());
  return p;
}
const names = (page) => rowTexts(page, 'list');
// Picks files/folders/both and waits for the results drawn with that choice.
async function show(page, mode) {
  await page.locator(`#showmode button[data-mode="${mode}"]`).click();
  await page.locator(`#showmode button[data-mode="${mode}"][aria-checked="true"]`).waitFor();
}
async function waitInfo(page, re) {
  await page.waitForFunction((s) => new RegExp(s).test(document.querySelector('#qinfo').textContent), re.source);
}
async function csvRows(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.locator('#csv').click()]);
  return readFileSync(await dl.path(), 'utf8').replace(/^\ufeff/, '').split('\r\n').slice(1, -1).map((r) => r.split(','));
}

test('largest files and folders of the tree and of a folder, ranked together or apart', async (t) => {
  const { page, problems } = await open(t);
  await page.locator('#largest').click();
  await waitInfo(page, /找到 \d+ 项/);
  // Together, largest first; a folder as large as a file comes first.
  assert.deepEqual((await names(page)).slice(0, 7),
    ['Music', 'Photos 2018', 'song.mp3', 'Live', 'live.flac', 'IMG_0001.JPG', 'IMG_0002.jpg']);
  assert.match(await page.locator('#summary').innerText(), /最大的项，位于\s*C:\/Data/);
  await show(page, 'files');
  await waitInfo(page, /找到 18 项/);
  assert.deepEqual((await names(page)).slice(0, 6),
    ['song.mp3', 'live.flac', 'IMG_0001.JPG', 'IMG_0002.jpg', '旅行.png', 'R&D report.pdf']);
  await show(page, 'folders');
  await waitInfo(page, /找到 20 项/);
  assert.deepEqual((await names(page)).slice(0, 4), ['Music', 'Photos 2018', 'Live', '相册']);
  // Of one folder: its items below it, not the folder itself.
  await page.locator('#summary .back').click();
  await page.locator('#tree .vrow', { hasText: 'Music' }).click();
  await waitForFolder(page, 'Music');
  await page.locator('#largest').click();
  await waitInfo(page, /找到 3 项/);
  assert.deepEqual(await names(page), ['song.mp3', 'Live', 'live.flac']);
  // A search inside that view keeps to the folder.
  await searchFor(page, 'live');
  assert.deepEqual(await names(page), ['Live', 'live.flac']);
  assert.deepEqual(problems, []);
});

test('search results sorted by size mix or separate folders and files', async (t) => {
  const { page, problems } = await open(t);
  await searchFor(page, '*');
  await page.locator('#thead button[data-key="size"]').click();
  // Folders first, as before.
  assert.deepEqual((await names(page)).slice(0, 3), ['Music', 'Photos 2018', 'Live']);
  await show(page, 'mixed');
  await waitInfo(page, /找到 38 项/);
  assert.deepEqual((await names(page)).slice(0, 5), ['Music', 'Photos 2018', 'song.mp3', 'Live', 'live.flac']);
  await page.locator('#thead button[data-key="size"]').click(); // smallest first
  assert.deepEqual((await names(page)).slice(0, 2), ['Empty', 'R&D']);
  await show(page, 'files');
  await waitInfo(page, /找到 18 项/);
  assert.deepEqual((await names(page)).slice(0, 1), ['empty.bin']);
  assert.deepEqual(problems, []);
});

test('filters by size, time, kind and extension, alone and with a search', async (t) => {
  const { page, problems } = await open(t);
  await page.locator('#filterbtn').click();
  await page.locator('#fmin').fill('1 MB');
  await waitInfo(page, /找到 7 项/);
  await show(page, 'mixed');
  await page.locator('#thead button[data-key="size"]').click();
  assert.deepEqual(await names(page), ['Music', 'Photos 2018', 'song.mp3', 'Live', 'live.flac', 'IMG_0001.JPG', 'IMG_0002.jpg']);
  await page.locator('#fmax').fill('3m');
  await waitInfo(page, /找到 4 项/);
  await page.locator('#fmin').fill('');
  await page.locator('#fmax').fill('');
  await page.locator('#fkind').selectOption('1'); // images
  await waitInfo(page, /找到 3 项/);
  assert.deepEqual((await names(page)).sort(), ['IMG_0001.JPG', 'IMG_0002.jpg', '旅行.png']);
  // With a search: both must hold.
  await page.locator('#q').fill('img');
  await waitInfo(page, /找到 2 项/);
  await page.locator('#q').fill('');
  await page.locator('#fkind').selectOption('-1');
  await page.locator('#fext').fill('TXT');
  await waitInfo(page, /找到 9 项/);
  await page.locator('#ffrom').fill('2018-12-01');
  await page.locator('#fto').fill('2018-12-05');
  await waitInfo(page, /找到 3 项/);
  assert.deepEqual((await names(page)).sort(), ['&amp;literal.txt', 'file 9.txt', 'notes.txt']);
  // Invalid sizes are marked and ignored; clearing returns to the folder.
  await page.locator('#fmin').fill('lots');
  assert.equal(await page.locator('#fmin.bad').count(), 1);
  await page.locator('#summary .back').click();
  assert.equal(await page.locator('#crumbs .here').innerText(), 'C:/Data');
  assert.equal(await page.locator('#fext').inputValue(), '');
  assert.deepEqual(problems, []);
});

test('totals per kind and extension of the current folder with its subfolders', async (t) => {
  const { page, problems } = await open(t, url + '#/Music');
  await page.locator('#totalsbtn').click();
  const rows = async () => page.locator('#totals .trow:not(.th)').evaluateAll((rs) => rs.map((r) => r.innerText.split('\n').join('|')));
  assert.deepEqual(await rows(page), ['音频|2|6.68 MB', '.mp3|1|3.81 MB', '.flac|1|2.86 MB']);
  await page.locator('#tree .vrow', { hasText: 'C:/Data' }).click();
  await waitForFolder(page, 'C:/Data');
  const all = await rows(page);
  assert.equal(all[0], '音频|2|6.68 MB');
  assert.ok(all.includes('图片|3|4.58 MB'), all.join('\n'));
  assert.ok(all.includes('.txt|9|365 B'), all.join('\n'));
  // A click on a kind lists those files of this folder.
  await page.locator('#totals .trow', { hasText: '图片' }).click();
  await waitInfo(page, /找到 3 项/);
  assert.deepEqual(await names(page), ['IMG_0001.JPG', 'IMG_0002.jpg', '旅行.png']);
  assert.deepEqual(problems, []);
});

test('many results sort by every column through the prepared orders, mixed or folders first', async (t) => {
  const { page, problems } = await open(t, bigUrl);
  await page.waitForFunction(() => window.ostrivelTimings.indexReady);
  await searchFor(page, '*');
  await show(page, 'mixed');
  await waitInfo(page, /找到 24,060 项/);
  const fold = (s) => s.normalize('NFC').toUpperCase().toLowerCase();
  const byKey = {
    size: (a, b) => b[3] - a[3],
    name: (a, b) => (fold(a[1]) < fold(b[1]) ? -1 : fold(a[1]) > fold(b[1]) ? 1 : 0),
    time: (a, b) => { const k = (s) => s[4].split(/\D+/).map(Number).reduce((x, y) => x * 100 + y, 0); return k(b) - k(a); }, // newest first
  };
  for (const key of ['size', 'name', 'time']) {
    await page.locator(`#thead button[data-key="${key}"]`).click();
    const got = await csvRows(page);
    assert.equal(got.length, 24060);
    for (let i = 1; i < got.length; i++) assert.ok(byKey[key](got[i - 1], got[i]) <= 0, `${key} at ${i}: ${got[i - 1]} / ${got[i]}`);
  }
  await show(page, 'first');
  await page.waitForFunction(() => document.querySelector('#showmode [aria-checked="true"]').dataset.mode === 'first');
  await page.locator('#thead button[data-key="name"]').click();
  const got = await csvRows(page);
  assert.ok(got.slice(0, 60).every((r) => r[0] === '文件夹') && got.slice(60).every((r) => r[0] === '文件'));
  for (let i = 61; i < got.length; i++) assert.ok(byKey.name(got[i - 1], got[i]) <= 0, `name at ${i}`);
  assert.deepEqual(problems, []);
});
