// Names and paths that the records write with character references (on
// POSIX: "&quot;", "&lt;", "&gt;" and "&#N;" besides "&amp;"): shown as they
// are on disk, control characters drawn as their pictures, and exact in the
// search, the hash and the CSV. Record blocks made by hand.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { makePage, tempDir, launch, openPage, rowTexts, searchFor, waitForFolder } from './support.mjs';
import { decodeName } from '../src/names.mjs';

let browser, tmp;
before(async () => {
  browser = await launch();
  tmp = tempDir();
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

const T = '2018/1/1 1:00:00';
// As the records write them, and as they are on disk.
const FILES = [
  ['say &quot;hi&quot;.txt', 'say "hi".txt'],
  ['x&lt;y&gt;z.txt', 'x<y>z.txt'],
  ['back&#92;slash.txt', 'back\\slash.txt'],
  ['new&#10;line.txt', 'new\nline.txt'],
  ['ctl&#0;&#9;&#13;&#31;&#127;.bin', 'ctl\0\t\r\x1f\x7f.bin'],
  ['hex&#x41;&#X263a;.txt', 'hexA\u263a.txt'],
  ['emoji &#128512;.txt', 'emoji \u{1F600}.txt'],
  ['&amp;#92; kept.txt', '&#92; kept.txt'],
  ['&bogus; &#xZZ; &#99999999; &#xD800; &#65 R&amp;D.txt', '&bogus; &#xZZ; &#99999999; &#xD800; &#65 R&D.txt'],
];
const ROOT_WRITTEN = '/data/a&amp;b &quot;q&quot;', ROOT = '/data/a&b "q"';
const DIR_WRITTEN = 'dir&#10;&quot;two&quot;', DIR = 'dir\n"two"';

test('the decoder reads exactly the references the records write', () => {
  for (const [written, name] of [...FILES, [ROOT_WRITTEN, ROOT], [DIR_WRITTEN, DIR]]) assert.equal(decodeName(written), name, written);
  assert.equal(decodeName('&amp;amp;&amp;lt;'), '&amp;&lt;', 'one pass: a decoded "&" starts nothing');
  assert.equal(decodeName('&#00000065;&#x0000041;&#1114111;&#x110000;'), '&#00000065;A\u{10FFFF}&#x110000;');
});

const csvField = (v) => (/[",\r\n]/.test(v) || /^\s|\s$/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v);

test('names with references show as on disk, in the listing, the tree, the search, the hash and the CSV', async (t) => {
  const lines = [
    `D.p(["${ROOT_WRITTEN}*0*${T}"${FILES.map(([w], i) => `,"${w}*${i + 1}*${T}"`).join('')},45,"1"])`,
    `D.p(["${ROOT_WRITTEN}/${DIR_WRITTEN}*0*${T}","inside.txt*100*${T}",100,""])`,
  ];
  const url = makePage(tmp.dir, null, { root: ROOT, title: 'refs', lines, fileName: 'refs.html' });
  const { page, problems } = await openPage(browser, url);
  t.after(() => page.context().close());
  assert.equal(await page.locator('#root').textContent(), ROOT);
  assert.deepEqual(await rowTexts(page, 'tree'), [ROOT, DIR]);
  assert.deepEqual(await rowTexts(page, 'list'), [DIR, ...FILES.map(([, n]) => n)]);
  // A control character is drawn as its picture and kept in the text.
  const row = page.locator('#list .vrow:visible').filter({ has: page.locator('.t', { hasText: 'new' }) });
  assert.deepEqual(await row.locator('.cc').evaluateAll((cs) => cs.map((c) => [c.dataset.c, c.textContent])), [['\u240A', '\n']]);
  assert.equal(await row.locator('.cc').evaluate((c) => getComputedStyle(c, '::before').content), '"\u240A"');
  const ctl = page.locator('#list .vrow:visible').filter({ has: page.locator('.t', { hasText: 'ctl' }) });
  assert.deepEqual(await ctl.locator('.cc').evaluateAll((cs) => cs.map((c) => c.dataset.c)), ['\u2400', '\u2409', '\u240D', '\u241F', '\u2421']);
  assert.equal(await ctl.locator('.t').getAttribute('title'), 'ctl\u2400\u2409\u240D\u241F\u2421.bin');

  // The CSV carries the real characters.
  const [dl] = await Promise.all([page.waitForEvent('download'), page.locator('#csv').click()]);
  const csv = readFileSync(await dl.path(), 'utf8');
  const rows = [
    ['文件夹', DIR, ROOT, '100', T, '1'],
    ...FILES.map(([, n], i) => ['文件', n, ROOT, String(i + 1), T, '']),
  ];
  assert.equal(csv, '\ufeff类型,名称,所在文件夹,大小（字节）,修改时间,文件数\r\n' + rows.map((r) => r.map(csvField).join(',') + '\r\n').join(''));

  // Search by the characters, a line break by its picture.
  for (const [q, found] of [['"hi"', ['say "hi".txt']], ['<y>', ['x<y>z.txt']], ['\\', ['back\\slash.txt']],
    ['new\u240Aline', ['new\nline.txt']], ['*\u240A*', [DIR, 'new\nline.txt']], ['\u{1F600}', ['emoji \u{1F600}.txt']],
    ['&#92;', ['&#92; kept.txt']], ['r&d', ['&bogus; &#xZZ; &#99999999; &#xD800; &#65 R&D.txt']], ['hexa', ['hexA\u263a.txt']]]) {
    await searchFor(page, q);
    assert.deepEqual(await rowTexts(page, 'list'), found, q);
  }
  await searchFor(page, '');

  // Into the folder whose name holds a line break and quotes, and back by its hash.
  await page.locator('#tree .vrow:visible').nth(1).click();
  assert.equal(await page.evaluate(() => location.hash), '#/' + encodeURIComponent(DIR));
  assert.deepEqual(await rowTexts(page, 'list'), ['inside.txt']);
  await page.reload();
  await page.waitForFunction(() => window.ostrivelTimings?.ready);
  await waitForFolder(page, DIR);
  assert.deepEqual(await rowTexts(page, 'list'), ['inside.txt']);
  assert.deepEqual(problems, []);
});
