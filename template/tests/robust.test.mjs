// The page on damaged or awkward data: spreadsheet formulas in names, sizes
// beyond what a number holds exactly, cut or inconsistent blocks, stale links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { makePage, tempDir, launch, openPage, rowTexts } from './support.mjs';

let browser, tmp;
before(async () => {
  browser = await launch();
  tmp = tempDir();
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

async function open(t, values, options = {}, hash = '') {
  const url = makePage(tmp.dir, values.tree || null, { fileName: `p${Math.random().toString(36).slice(2)}.html`, ...values });
  const p = await openPage(browser, url + hash, options);
  t.after(() => p.close());
  return p;
}
async function csvOf(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.locator('#csv').click()]);
  return readFileSync(await dl.path(), 'utf8');
}
const T1 = '2018/1/1 1:00:00';

test('CSV cells that a spreadsheet would run as formulas are kept as text', async (t) => {
  // As the records write them: a tab as it is, a CR and a quote as references.
  const names = ['=1+1', '+SUM(A1)', '-2', '@cmd', '\tlead tab', '&#13;lead cr', 'plain', 'a=b', '=say &quot;hi&quot;'];
  const lines = [
    `D.p(["C:/Data*0*${T1}",${names.map((n, i) => `"${n}*${i + 1}*${T1}"`).join(',')},45,"1"])`,
    `D.p(["C:/Data/=HYPERLINK(&quot;x&quot;)*0*${T1}","in.txt*1*${T1}",1,""])`,
  ];
  const { page, problems } = await open(t, { lines, numFiles: 10, numDirs: 2, totSize: 46 });
  const lines2 = (await csvOf(page)).split('\r\n');
  assert.deepEqual(lines2.slice(1, -1), [
    `文件夹,"'=HYPERLINK(""x"")",C:/Data,1,${T1},1`,
    `文件,"'=1+1",C:/Data,1,${T1},`,
    `文件,"'+SUM(A1)",C:/Data,2,${T1},`,
    `文件,"'-2",C:/Data,3,${T1},`,
    `文件,"'@cmd",C:/Data,4,${T1},`,
    `文件,"'\tlead tab",C:/Data,5,${T1},`,
    `文件,"'\rlead cr",C:/Data,6,${T1},`,
    `文件,plain,C:/Data,7,${T1},`,
    `文件,a=b,C:/Data,8,${T1},`,
    `文件,"'=say ""hi""",C:/Data,9,${T1},`,
  ]);
  assert.deepEqual(problems, []);
  // The folder column is guarded the same way.
  const other = await open(t, { root: '-root', lines: [`D.p(["-root*0*${T1}","in.txt*1*${T1}",1,""])`], numFiles: 1, numDirs: 1, totSize: 1 });
  assert.equal((await csvOf(other.page)).split('\r\n')[1], `文件,in.txt,"'-root",1,${T1},`);
});

test('sizes beyond 2^53 keep their digits in the CSV and never give a share above 100%', async (t) => {
  const lines = [
    `D.p(["C:/Big*0*${T1}","small.txt*5*${T1}",5,"1"])`,
    // A sum that does not match the files (as after an overflow).
    `D.p(["C:/Big/huge*0*${T1}","big.bin*9223372036854775807*${T1}","odd.bin*9007199254740993*${T1}",940,""])`,
  ];
  const { page, problems } = await open(t, { root: 'C:/Big', lines, numFiles: 3, numDirs: 2, totSize: 945 });
  let csv = (await csvOf(page)).split('\r\n');
  assert.equal(csv[1], `文件夹,huge,C:/Big,9232379236109516800,${T1},2`);
  await page.locator('#list .vrow:visible', { hasText: 'huge' }).dblclick();
  await page.waitForFunction(() => location.hash === '#/huge');
  csv = (await csvOf(page)).split('\r\n');
  assert.equal(csv[1], `文件,big.bin,C:/Big/huge,9223372036854775807,${T1},`);
  assert.equal(csv[2], `文件,odd.bin,C:/Big/huge,9007199254740993,${T1},`);
  const shares = await rowTexts(page, 'list', 4);
  for (const s of shares) assert.ok(/^(\d+(\.\d)?|<0\.1)%$/.test(s) && parseFloat(s.replace('<', '')) <= 100, s);
  const tip = await page.locator('#list .vrow:visible', { hasText: 'big.bin' }).locator('.cell').nth(1).getAttribute('title');
  assert.equal(tip, '9,223,372,036,854,775,807 字节');
  assert.deepEqual(problems, []);
});
