// Comparing a page made by ostrivel-cli with an earlier page of the same
// tree, opened with the file input or dropped, the two roots on different
// mount points.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { tempDir, launch, openPage, rowTexts, waitForFolder } from './support.mjs';
import { snapshot, skipCli as skip, downloadCsv, csvRows } from './snapshots.mjs';

const OLD = {
  'keep.txt': 100, 'grow.txt': 1000, 'shrink.txt': 3000, 'gone.txt': 700,
  'Docs/a.txt': 10, 'Docs/b.txt': 20, 'Old/x.bin': 4096, 'Old/Sub/y.bin': 1024, 'Same/s.txt': 50,
  'R&D/café & co.txt': 10, 'Empty/': 0,
};
const NEW = {
  'keep.txt': 100, 'grow.txt': 5000, 'shrink.txt': 1000, 'new.txt': 300,
  'Docs/a.txt': 10, 'Docs/b.txt': 220, 'Docs/c.txt': 5, 'New/n1.dat': 2100, 'New/Inner/n2.dat': 500, 'New/Inner/n3.dat': 40,
  'Same/s.txt': 50, 'R&D/café & co.txt': 10, 'Empty/': 0,
};

let browser, tmp, oldPage, newPage, oldRoot, newRoot;
before(async () => {
  if (skip) return;
  browser = await launch();
  tmp = tempDir('ostrivel-compare-');
  oldRoot = join(tmp.dir, 'mnt-a', 'Data');
  newRoot = join(tmp.dir, 'media', 'b', 'Data');
  oldPage = snapshot(oldRoot, OLD, join(tmp.dir, 'out-old'), 'Data in May');
  newPage = snapshot(newRoot, NEW, join(tmp.dir, 'out-new'), 'Data in June');
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});
async function open(t, options = {}) {
  const p = await openPage(browser, pathToFileURL(newPage).href, options);
  t.after(() => p.close());
  return p;
}
const sizeCell = (page, host, name) => page.evaluate(({ host, name }) => {
  const row = [...document.querySelectorAll(`#${host} .vrow`)].find((r) => r.style.display !== 'none'
    && r.querySelector('.nm, .namecell .t').textContent === name);
  return row ? (host === 'tree' ? row.querySelector('.sz') : row.children[1]).textContent : null;
}, { host, name });

const xrow = (page, name) => page.locator('#xlist .vrow:visible')
  .filter({ has: page.locator('.namecell .t', { hasText: new RegExp(`^${name.replace('.', '\\.')}$`) }) });

// Every change under the root, largest first, as the CSV of "only changes" has it.
const expected = () => [
  ['Removed', 'Folder', 'Old', `${oldRoot}`, '5120', '', '-5120'],
  ['Removed', 'File', 'x.bin', `${oldRoot}/Old`, '4096', '', '-4096'],
  ['Grown', 'File', 'grow.txt', `${newRoot}`, '1000', '5000', '4000'],
  ['New', 'Folder', 'New', `${newRoot}`, '', '2640', '2640'],
  ['New', 'File', 'n1.dat', `${newRoot}/New`, '', '2100', '2100'],
  ['Shrunk', 'File', 'shrink.txt', `${newRoot}`, '3000', '1000', '-2000'],
  ['Removed', 'File', 'y.bin', `${oldRoot}/Old/Sub`, '1024', '', '-1024'],
  ['Removed', 'File', 'gone.txt', `${oldRoot}`, '700', '', '-700'],
  ['New', 'Folder', 'Inner', `${newRoot}/New`, '', '540', '540'],
  ['New', 'File', 'n2.dat', `${newRoot}/New/Inner`, '', '500', '500'],
  ['New', 'File', 'new.txt', `${newRoot}`, '', '300', '300'],
  ['Grown', 'Folder', 'Docs', `${newRoot}`, '30', '235', '205'],
  ['Grown', 'File', 'b.txt', `${newRoot}/Docs`, '20', '220', '200'],
  ['New', 'File', 'n3.dat', `${newRoot}/New/Inner`, '', '40', '40'],
  ['New', 'File', 'c.txt', `${newRoot}/Docs`, '', '5', '5'],
];

test('an earlier page opened with the file input: every change with its size, in the tree, the listing and "only changes"', { skip }, async (t) => {
  const { page, problems } = await open(t, { locale: 'en-US' });
  await page.locator('#cmpfile').setInputFiles(oldPage);
  await page.waitForSelector('#cmpbar:not([hidden])');
  const bar = await page.locator('#cmpbar').innerText();
  assert.match(bar, /Compared with\s*Data in May/);
  assert.match(bar, /File\s*5 new · 3 removed · 2 grown · 1 shrunk/);
  assert.match(bar, /Folder\s*2 new · 2 removed · 1 grown · 0 shrunk/);
  assert.match(bar, /Size\s*−675 B/);
  assert.match(bar, /In this folder\s*15 changes/, 'as many as "only changes" lists');
  assert.equal(await page.locator('#cmpbar .warn').count(), 0);
  // The listing and the tree: the change beside each size; unchanged items bare.
  assert.equal(await sizeCell(page, 'list', 'grow.txt'), '4.88 KB+3.91 KB');
  assert.equal(await sizeCell(page, 'list', 'shrink.txt'), '1,000 B\u22121.95 KB');
  assert.equal(await sizeCell(page, 'list', 'new.txt'), '300 BNew');
  assert.equal(await sizeCell(page, 'list', 'New'), '2.58 KBNew');
  assert.equal(await sizeCell(page, 'list', 'Docs'), '235 B+205 B');
  assert.equal(await sizeCell(page, 'list', 'keep.txt'), '100 B');
  assert.equal(await sizeCell(page, 'list', 'R&D'), '10 B', 'a name with "&" matches its earlier self');
  assert.equal(await sizeCell(page, 'list', 'Same'), '50 B');
  assert.equal(await sizeCell(page, 'tree', 'Docs'), '235 B+205 B');
  assert.equal(await sizeCell(page, 'tree', newRoot), '9.12 KB\u2212675 B');
  // The space map's tip: the largest item, grow.txt, fills its top left corner.
  await page.locator('#tm').hover({ position: { x: 12, y: 12 } });
  assert.match(await page.locator('#tmtip').innerText(), /^grow\.txt\n4\.88 KB · 5,000 bytes\+3\.91 KB\n/);
  // Only changes: the whole list, largest first, removed items from the earlier page.
  await page.locator('#cmponly').check();
  const csv = await downloadCsv(page);
  assert.match(csv.name, /^changes-.*_Data\.csv$/);
  assert.deepEqual(csvRows(csv.text), [['Change', 'Type', 'Name', 'Folder', 'Before (bytes)', 'Now (bytes)', 'Difference (bytes)'], ...expected()]);
  assert.deepEqual((await rowTexts(page, 'xlist', 1)).slice(0, 3), ['Old', 'x.bin', 'grow.txt']);
  // A folder's changes are those under it; a removed item opens its nearest folder still there.
  await xrow(page, 'Docs').dblclick();
  await waitForFolder(page, 'Docs');
  assert.match(await page.locator('#cmphere').innerText(), /2 changes/);
  assert.deepEqual(await rowTexts(page, 'xlist', 1), ['b.txt', 'c.txt']);
  await page.goBack();
  await waitForFolder(page, newRoot);
  await xrow(page, 'y.bin').dblclick();
  await waitForFolder(page, newRoot);
  // A file opens in its folder's listing, selected, with "only changes" off.
  await xrow(page, 'n2.dat').dblclick();
  await waitForFolder(page, 'Inner');
  assert.equal(await page.locator('#list .vrow.sel .namecell .t').innerText(), 'n2.dat');
  assert.equal(await page.locator('#cmponly').isChecked(), false);
  // Ending the comparison takes every mark away.
  await page.locator('#cmpclose').click();
  assert.equal(await sizeCell(page, 'list', 'n2.dat'), '500 B');
  assert.deepEqual(problems, []);
});

test('an earlier page dropped onto the page compares the same way; a page that is no snapshot is refused', { skip }, async (t) => {
  const { page, problems } = await open(t);
  const drop = (name, text) => page.evaluate(({ name, text }) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], name, { type: 'text/html' }));
    document.body.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true }));
    const zone = document.getElementById('dropcmp');
    const shown = !document.getElementById('drop').hidden;
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return shown;
  }, { name, text });
  assert.equal(await drop('notes.html', '<html><body>not a snapshot</body></html>'), true);
  await page.waitForSelector('#toast:not([hidden])');
  assert.match(await page.locator('#toast').innerText(), /不是 Ostrivel 快照页面: notes\.html/);
  assert.equal(await page.locator('#cmpbar').isHidden(), true);
  assert.equal(await drop('old.html', readFileSync(oldPage, 'utf8')), true);
  await page.waitForSelector('#cmpbar:not([hidden])');
  assert.equal(await page.locator('#drop').isHidden(), true);
  assert.equal(await sizeCell(page, 'list', 'grow.txt'), '4.88 KB+3.91 KB');
  await page.locator('#cmponly').check();
  assert.equal(await page.locator('#xlist .vrow:visible').count(), expected().length);
  assert.deepEqual(problems, []);
});
