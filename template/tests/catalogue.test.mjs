// A catalogue of several pages made by ostrivel-cli: opened together with the
// file input or dropped, searched together with this page, each result under
// its own snapshot and root.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { tempDir, launch, openPage, makePage, rowTexts, searchFor, waitForFolder } from './support.mjs';
import { richTree, hostileTree, HOSTILE_NAMES } from './fixtures.mjs';
import { snapshot, skipCli as skip, downloadCsv, csvRows } from './snapshots.mjs';

let browser, tmp, here, pages, roots;
before(async () => {
  if (skip) return;
  browser = await launch();
  tmp = tempDir('ostrivel-catalogue-');
  roots = ['Home', 'Backup drive', 'Old laptop', 'Camera card'].map((n) => join(tmp.dir, 'drives', n));
  here = snapshot(roots[0], { 'Photos/holiday 2019.jpg': 1000, 'notes.txt': 10 }, join(tmp.dir, 'p0'), 'Home');
  pages = [
    snapshot(roots[1], { 'Archive/holiday 2019.jpg': 1000, 'Archive/holiday 2018.jpg': 2000, 'tax.pdf': 30 }, join(tmp.dir, 'p1'), 'Backup drive'),
    snapshot(roots[2], { 'Users/me/Desktop/Holiday plans.docx': 300, 'Holiday/': 0 }, join(tmp.dir, 'p2'), 'Old laptop'),
    snapshot(roots[3], { 'DCIM/holiday 2020.jpg': 4000 }, join(tmp.dir, 'p3'), 'Camera card'),
  ];
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

test('several pages opened at once are searched with this one, each result under its own snapshot and root', { skip }, async (t) => {
  const { page, problems, close } = await openPage(browser, pathToFileURL(here).href, { locale: 'en-US' });
  t.after(close);
  await page.locator('#catfile').setInputFiles([pages[0], pages[1]]);
  await page.waitForSelector('#catbar:not([hidden])');
  assert.match(await page.locator('#catbar').innerText(), /Catalogue\s*3 snapshots\s*Home \(this page\)\s*Backup drive\s*×\s*Old laptop\s*×/);
  await searchFor(page, 'holiday');
  await page.waitForSelector('#table.alt');
  assert.equal(await page.locator('#qinfo').innerText(), '1 match · 5 matches in the catalogue');
  // Pages in the catalogue's order; within a page, the order of its search.
  assert.deepEqual(await rowTexts(page, 'xlist', 0), ['Home', 'Backup drive', 'Backup drive', 'Old laptop', 'Old laptop']);
  const csv = await downloadCsv(page);
  assert.equal(csv.name, 'catalogue-search-holiday.csv');
  const rows = csvRows(csv.text), holiday = rows.find((r) => r[3] === 'Holiday');
  assert.deepEqual(rows[0], ['Snapshot', 'Root', 'Type', 'Name', 'Folder', 'Size (bytes)', 'Modified']);
  assert.deepEqual(rows.slice(1).sort(), [
    ['Home', roots[0], 'File', 'holiday 2019.jpg', `${roots[0]}/Photos`, '1000', '2020/5/1 8:00:00'],
    ['Backup drive', roots[1], 'File', 'holiday 2018.jpg', `${roots[1]}/Archive`, '2000', '2020/5/1 8:00:00'],
    ['Backup drive', roots[1], 'File', 'holiday 2019.jpg', `${roots[1]}/Archive`, '1000', '2020/5/1 8:00:00'],
    ['Old laptop', roots[2], 'File', 'Holiday plans.docx', `${roots[2]}/Users/me/Desktop`, '300', '2020/5/1 8:00:00'],
    ['Old laptop', roots[2], 'Folder', 'Holiday', roots[2], '0', holiday[6]],
  ].sort());
  // The full path of a result on another drive; a result of this page opens in it.
  await page.locator('#xlist .vrow:visible', { hasText: 'Holiday plans.docx' }).locator('.cell').first().click();
  await page.locator('#copypath').evaluate((b) => {
    window.__copied = [];
    document.addEventListener('copy', () => window.__copied.push(document.activeElement.value));
    b.click();
  });
  assert.deepEqual(await page.evaluate(() => window.__copied), [`${roots[2]}/Users/me/Desktop/Holiday plans.docx`]);
  await page.locator('#xlist .vrow:visible').first().locator('.namecell .t').click();
  await waitForFolder(page, 'Photos');
  assert.equal(await page.locator('#list .vrow.sel .namecell .t').innerText(), 'holiday 2019.jpg');
  assert.equal(await page.locator('#table.alt').count(), 0, 'the listing is back');
  // Removing a page from the catalogue takes its results away.
  await searchFor(page, 'holiday 2019');
  await page.locator('#catbar .pg', { hasText: 'Backup drive' }).locator('button').click();
  assert.deepEqual(await rowTexts(page, 'xlist', 0), ['Home']);
  assert.match(await page.locator('#catbar').innerText(), /2 snapshots/);
  assert.deepEqual(problems, []);
});

test('pages dropped onto the catalogue zone are added; a file that is no snapshot is named and left out', { skip }, async (t) => {
  const { page, problems, close } = await openPage(browser, pathToFileURL(here).href);
  t.after(close);
  await page.evaluate((files) => {
    const dt = new DataTransfer();
    for (const [name, text] of files) dt.items.add(new File([text], name, { type: 'text/html' }));
    document.body.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true }));
    document.getElementById('dropcat').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [['camera.html', readFileSync(pages[2], 'utf8')], ['laptop.html', readFileSync(pages[1], 'utf8')], ['photo.jpg', 'JFIF']]);
  await page.waitForSelector('#catbar:not([hidden])');
  assert.match(await page.locator('#catbar').innerText(), /3 个快照/);
  assert.equal(await page.locator('#toast').innerText(), '不是 Ostrivel 快照页面: photo.jpg');
  await searchFor(page, '*.jpg');
  assert.deepEqual(await rowTexts(page, 'xlist', 0), ['Home', 'Camera card']);
  assert.deepEqual(await rowTexts(page, 'xlist', 2), [`${roots[0]}/Photos`, `${roots[3]}/DCIM`]);
  await page.locator('#catclose').click();
  assert.equal(await page.locator('#catbar').isHidden(), true);
  assert.deepEqual(await rowTexts(page, 'list', 1), [`${roots[0]}/Photos`], 'this page\'s own results again');
  assert.deepEqual(problems, []);
});

test('hostile names and a title that imitates the data block, in a page added or compared, stay text', async (t) => {
  const b = browser || await launch();
  const dir = tempDir('ostrivel-catalogue-hostile-');
  t.after(async () => { dir.remove(); if (!browser) await b.close(); });
  const title = '<plaintext id="ostrivel-data" hidden>\nostrivel-page-data\ntitle=<img src=x onerror="window.__pwned=9">';
  const here = makePage(dir.dir, richTree(), { root: 'C:/Data', fileName: 'here.html' });
  const other = new URL(makePage(dir.dir, hostileTree(), { root: 'D:/Hostile', title, fileName: 'other.html' })).pathname;
  const { page, problems, close } = await openPage(b, here, { locale: 'en-US' });
  t.after(close);
  await page.locator('#catfile').setInputFiles(other);
  await page.waitForSelector('#catbar:not([hidden])');
  assert.equal(await page.locator('#catbar .pg b').nth(1).textContent(), title);
  await searchFor(page, '*.txt');
  const csv = await downloadCsv(page);
  for (const n of HOSTILE_NAMES) assert.ok(csv.text.includes(n.replace(/"/g, '""')), n);
  await page.locator('#cmpfile').setInputFiles(other);
  await page.waitForSelector('#cmpbar:not([hidden])');
  assert.equal(await page.locator('#cmpbar .chip b').first().textContent(), title);
  assert.equal(await page.locator('#cmpbar .warn').innerText(), 'The two snapshots share no file or folder: they may not be of the same tree');
  await page.locator('#cmponly').check();
  const changes = (await downloadCsv(page)).text;
  for (const n of HOSTILE_NAMES) assert.ok(changes.includes(n.replace(/"/g, '""')), n);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('img').count(), 0);
  assert.deepEqual(problems, []);
});
