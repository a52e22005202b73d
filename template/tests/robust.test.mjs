// The page on damaged or awkward data: spreadsheet formulas in names, sizes
// beyond what a number holds exactly, cut or inconsistent blocks, stale links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { accessSync, constants, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { makePage, tempDir, launch, openPage, rowTexts, recordBlock, templatePath } from './support.mjs';
import { richTree, ROOT } from './fixtures.mjs';

const cli = process.env.OSTRIVEL_CLI;
let cliSkip = 'ostrivel-cli is not part of this build';
try { accessSync(cli || '', constants.X_OK); cliSkip = false; } catch { /* not built */ }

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

test('a damaged page says what was expected and what was read, and shows what it could read', async (t) => {
  const { lines, numFiles, numDirs, totSize } = recordBlock(ROOT, richTree());
  const counts = { numFiles, numDirs, totSize };
  const damage = (page) => page.locator('#damage').innerText();
  // Sound: no word of damage.
  const sound = await open(t, { lines, ...counts });
  assert.equal(await sound.page.locator('#damage').isHidden(), true);
  // Cut in the middle of a record: the rest of the block and the title are gone.
  const url = makePage(tmp.dir, null, { fileName: 'cut.html', lines, ...counts });
  const file = fileURLToPath(url), whole = readFileSync(file, 'utf8');
  writeFileSync(file, whole.slice(0, whole.indexOf('D.p(["C:/Data/Photos 2018') + 30));
  const cut = await openPage(browser, url);
  t.after(() => cut.close());
  const said = await damage(cut.page);
  assert.match(said, /已损坏/);
  assert.match(said, /页面头部写明 18 个文件、21 个文件夹，实际读到 15 个文件、18 个文件夹。/);
  assert.match(said, /数据在中途结束/);
  assert.deepEqual((await rowTexts(cut.page, 'tree')).slice(0, 3), ['C:/Data', '10', '9']);
  assert.deepEqual(cut.problems, []);
  // An index out of range, here -3 and 99: the folder it should have named is placed by its path.
  const badIndex = lines.map((l, i) => (i === 0 ? l.replace(/,"([\d*]+)"\]\)$/, (all, list) => `,"${list.replace(/^1\*2/, '-3*99')}"])`) : l));
  assert.notEqual(badIndex[0], lines[0]);
  const bad = await open(t, { lines: badIndex, ...counts });
  assert.match(await damage(bad.page), /2 个子文件夹序号超出范围/);
  assert.deepEqual((await rowTexts(bad.page, 'tree')).slice(0, 3), ['C:/Data', '10', '9']);
  assert.equal(await bad.page.locator('#list .vrow:visible', { hasText: 'readme.md' }).locator('.cell').nth(2).innerText(), '2018/11/30 17:45:10');
  // The root's own record removed: the first record is a folder below it.
  const noRoot = await open(t, { lines: lines.slice(1), ...counts }, { locale: 'en-US' });
  const text = await damage(noRoot.page);
  assert.match(text, /The header says 18 files in 21 folders; 9 files in 20 folders could be read\./);
  assert.match(text, /The root folder’s own record is missing: expected “C:\/Data”, the first record is “C:\/Data\/10”\./);
  assert.deepEqual(noRoot.problems, []);
});

test('a link to a folder that is not there, or not a valid link, says so and shows the root', async (t) => {
  const { lines, numFiles, numDirs, totSize } = recordBlock(ROOT, richTree());
  const values = { lines, numFiles, numDirs, totSize };
  for (const [hash, said] of [
    ['#/nope/x', '此快照中没有链接“#/nope/x”所指的文件夹，现显示根文件夹。'],
    ['#/Music/%E7%9B%B8', '此快照中没有链接“#/Music/相”所指的文件夹，现显示根文件夹。'],
    ['#/%E0%A4%A', '链接“#/%E0%A4%A”不是有效的文件夹地址，现显示根文件夹。'],
  ]) {
    const { page, problems } = await open(t, values, {}, hash);
    assert.equal(await page.locator('#linknote').innerText(), said, hash);
    assert.equal(await page.locator('#crumbs .here').innerText(), 'C:/Data');
    // Opening a folder clears the message; following a stale link again shows it.
    await page.locator('#tree .vrow:visible', { hasText: 'Music' }).click();
    assert.equal(await page.locator('#linknote').isHidden(), true);
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForFunction(() => !document.querySelector('#linknote').hidden);
    assert.equal(await page.locator('#crumbs .here').innerText(), 'C:/Data');
    assert.deepEqual(problems, []);
  }
  const { page } = await open(t, values, { locale: 'en-US' });
  assert.equal(await page.locator('#tz').innerText(), 'All times are local to the machine that made the snapshot');
});

test('pages that ostrivel-cli makes are not taken for damaged', { skip: cliSkip }, async (t) => {
  const src = join(tmp.dir, 'disk tree');
  mkdirSync(join(src, 'a', 'b', 'c'), { recursive: true });
  mkdirSync(join(src, 'empty'));
  writeFileSync(join(src, 'top.txt'), 'x'.repeat(10));
  writeFileSync(join(src, 'a', 'b', 'in b.txt'), 'y');
  writeFileSync(join(src, '=formula.txt'), 'z');
  const out = join(tmp.dir, 'cli-out');
  mkdirSync(out);
  const path = execFileSync(cli, ['-q', '--template', templatePath, '-t', 'T', src, out], { encoding: 'utf8' }).trim();
  const p = await openPage(browser, pathToFileURL(path).href);
  t.after(() => p.close());
  assert.equal(await p.page.locator('#damage').isHidden(), true, await p.page.locator('#damage').innerText());
  assert.deepEqual(await rowTexts(p.page, 'tree'), [src, 'a', 'empty']);
  assert.deepEqual(p.problems, []);
});
