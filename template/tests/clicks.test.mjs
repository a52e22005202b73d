// Single and double clicks do what they say, and deep folders stay visibly
// nested in the tree.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makePage, tempDir, launch, openPage, rowTexts } from './support.mjs';

const T1 = '2018/1/1 1:00:00';
let browser, tmp;
before(async () => {
  browser = await launch();
  tmp = tempDir();
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

// Every folder has subfolders where the second click of a double click lands.
function siblings() {
  const leaf = (name) => ({ name, time: T1, files: [[name + '.txt', 1, T1]] });
  return {
    time: T1,
    dirs: [leaf('alpha'), { name: 'share', time: T1, dirs: [leaf('apps'), leaf('build'), leaf('doc')] }, leaf('zeta')],
  };
}

test('a double click opens exactly the folder clicked, with one history entry', async (t) => {
  const url = makePage(tmp.dir, siblings(), { fileName: 'clicks.html' });
  const p = await openPage(browser, url);
  t.after(() => p.close());
  const { page } = p;
  const entries = () => page.evaluate(() => history.length);
  for (const part of ['.go', '.cell >> nth=1']) {
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForFunction(() => window.ostrivelTimings?.ready);
    const before = await entries();
    await page.locator('#list .vrow:visible', { hasText: 'share' }).locator(part).dblclick();
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => location.hash), '#/share', part);
    assert.deepEqual(await rowTexts(page, 'list'), ['apps', 'build', 'doc'], part);
    assert.equal(await entries(), before + 1, part);
  }
  // A single click on the name opens it; on the rest of the row it selects.
  await page.locator('#list .vrow:visible', { hasText: 'build' }).locator('.cell').nth(2).click();
  assert.equal(await page.evaluate(() => location.hash), '#/share');
  assert.equal(await page.locator('#list .vrow.sel .namecell').innerText(), 'build');
  await page.locator('#list .vrow:visible', { hasText: 'doc' }).locator('.go').click();
  assert.equal(await page.evaluate(() => location.hash), '#/share/doc');
  // In the tree, a double click opens the folder and expands that same row.
  await page.goto('about:blank');
  await page.goto(url + '#/alpha');
  await page.waitForFunction(() => window.ostrivelTimings?.ready);
  await page.locator('#tree .vrow:visible', { hasText: 'share' }).dblclick();
  assert.equal(await page.evaluate(() => location.hash), '#/share');
  assert.deepEqual(await rowTexts(page, 'tree'), ['C:/Data', 'alpha', 'share', 'apps', 'build', 'doc', 'zeta']);
  assert.deepEqual(p.problems, []);
});

test('deep folders stay nested: indentation grows past level 10 and shows the level where it narrows', async (t) => {
  let deep = { name: 'L30', time: T1, files: [['bottom.txt', 1, T1]] };
  for (let k = 29; k >= 1; k--) deep = { name: 'L' + k, time: T1, dirs: [deep] };
  const url = makePage(tmp.dir, { time: T1, dirs: [deep] }, { fileName: 'deep.html' });
  const path = Array.from({ length: 30 }, (_, k) => 'L' + (k + 1)).join('/');
  const p = await openPage(browser, url + '#/' + path, { viewport: { width: 1366, height: 1300 } });
  t.after(() => p.close());
  const rows = await p.page.evaluate(() => [...document.querySelectorAll('#tree .vrow')].filter((r) => r.style.display !== 'none')
    .sort((a, b) => a.idx - b.idx)
    .map((r) => ({ x: r.querySelector('.nm').getBoundingClientRect().left, level: r.querySelector('.ind').dataset.level || '' })));
  assert.equal(rows.length, 31);
  for (let k = 1; k <= 16; k++) assert.ok(rows[k].x > rows[k - 1].x, `level ${k + 1} is further in than level ${k}`);
  assert.equal(rows[0].level, '');
  assert.equal(rows[30].level, '31');
  // Every row past the narrowing carries its level.
  const first = rows.findIndex((r) => r.level);
  assert.ok(first > 3);
  rows.slice(first).forEach((r, k) => assert.equal(r.level, String(first + k + 1)));
  const nameStart = await p.page.locator('#tree .vrow.sel').innerText();
  assert.ok(nameStart.startsWith('L30'), nameStart);
  assert.deepEqual(p.problems, []);
});
