// Printing shows every row of the current folder or results, not the few in
// view on the screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makePage, tempDir, launch, openPage, searchFor } from './support.mjs';

const T1 = '2018/1/1 1:00:00';
let browser, tmp, url;
before(async () => {
  browser = await launch();
  tmp = tempDir();
  const files = Array.from({ length: 240 }, (_, i) => [`file ${String(i).padStart(3, '0')}.txt`, 1000 + i, T1]);
  url = makePage(tmp.dir, { time: T1, files, dirs: [{ name: 'sub', time: T1, files: [['inner file 1.txt', 5, T1], ['inner file 2.txt', 6, T1]] }] });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

const printed = (page) => page.evaluate(() => {
  const visible = (e) => !!e && getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0;
  const rows = [...document.querySelectorAll('#printout tbody tr')];
  return {
    heads: [...document.querySelectorAll('#printout th')].map((th) => th.textContent),
    rows: rows.length, first: rows[0]?.textContent, last: rows[rows.length - 1]?.textContent,
    shown: visible(document.getElementById('printout')) && rows.every((r) => r.getClientRects().length > 0),
    icons: document.querySelectorAll('#printout .ico.file').length,
    screenList: visible(document.getElementById('list')), tree: visible(document.getElementById('tree')),
    header: visible(document.getElementById('title')), crumbs: visible(document.getElementById('crumbs')),
  };
});

test('print media shows every row of the current folder, and of the results', async (t) => {
  const { page, problems } = await open(t);
  await page.emulateMedia({ media: 'print' });
  await page.waitForFunction(() => document.querySelectorAll('#printout tbody tr').length > 0);
  let p = await printed(page);
  assert.equal(p.rows, 241);
  assert.deepEqual(p.heads, ['名称', '大小', '修改时间', '文件数', '占比']);
  assert.equal(p.first, 'sub11 B' + T1 + '20.0%');
  assert.match(p.last, /^file 239\.txt1\.21 KB2018\/1\/1 1:00:000\.5%$/);
  assert.equal(p.shown, true);
  assert.equal(p.icons, 240);
  assert.deepEqual([p.screenList, p.tree, p.header, p.crumbs], [false, false, true, true]);
  // A PDF of it spans pages.
  const pdf = await page.pdf({ format: 'A4' });
  assert.ok((pdf.toString('latin1').match(/\/Type\s*\/Page\b/g) || []).length >= 4);
  // Back on screen the printout is gone; a search prints its results in full.
  await page.emulateMedia({ media: 'screen' });
  await page.waitForFunction(() => document.querySelectorAll('#printout tr').length === 0);
  await searchFor(page, 'file');
  await page.emulateMedia({ media: 'print' });
  await page.waitForFunction(() => document.querySelectorAll('#printout tbody tr').length > 0);
  p = await printed(page);
  assert.equal(p.rows, 242);
  assert.deepEqual(p.heads, ['名称', '所在文件夹', '大小', '修改时间']);
  assert.deepEqual(problems, []);
});

async function open(t) {
  const p = await openPage(browser, url);
  t.after(() => p.close());
  return p;
}
