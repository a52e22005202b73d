// The layout on a phone and a narrow window: nothing cut off or scrolling
// sideways, the search full width, the list most of the height, columns
// giving way by priority, the tree and the list taking turns as panes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makePage, tempDir, launch, openPage, rowTexts, searchFor } from './support.mjs';
import { richTree, ROOT } from './fixtures.mjs';

const PHONE = { width: 390, height: 844 };
let browser, tmp, url;
before(async () => {
  browser = await launch();
  tmp = tempDir();
  url = makePage(tmp.dir, richTree(), { root: ROOT, title: 'C:\\Data 快照 with a title long enough to need more room than a phone has' });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});
async function open(t, options, hash = '') {
  const p = await openPage(browser, url + hash, options);
  t.after(() => p.close());
  return p;
}
// Boxes of the elements, and how wide the document lays itself out.
const measure = (page) => page.evaluate(() => {
  const box = (sel) => { const r = document.querySelector(sel).getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom, w: r.width, h: r.height }; };
  return {
    width: document.documentElement.scrollWidth, bodyWidth: document.body.scrollWidth,
    q: box('#q'), csv: box('#csv'), title: box('#title'), list: box('#list'), stats: box('#stats'), crumbs: box('#crumbs'),
    heads: [...document.querySelectorAll('#thead [role=columnheader]')].filter((h) => h.offsetWidth).map((h) => h.textContent),
  };
});

test('on a phone nothing scrolls sideways, the search is full width and the list gets most of the height', async (t) => {
  for (const locale of ['zh-CN', 'en-US']) {
    for (const colorScheme of ['light', 'dark']) {
      const { page, problems } = await open(t, { viewport: PHONE, locale, colorScheme }, '#/Music');
      const m = await measure(page);
      const what = `${locale} ${colorScheme}`;
      assert.equal(m.width, PHONE.width, what);
      assert.equal(m.bodyWidth, PHONE.width, what);
      assert.ok(m.q.w >= PHONE.width - 40, `${what}: search ${m.q.w} px wide`);
      for (const k of ['csv', 'title', 'stats', 'crumbs']) assert.ok(m[k].l >= 0 && m[k].r <= PHONE.width && m[k].b <= PHONE.height, `${what}: ${k} in view`);
      assert.ok(m.list.h >= PHONE.height * 0.45, `${what}: list ${m.list.h} px tall`);
      assert.equal(m.heads.length, 2, what);
      assert.deepEqual(problems, [], what);
    }
  }
});

test('columns give way by priority, in the listing and in the results', async (t) => {
  const cases = [
    [{ width: 1366, height: 820 }, ['名称', '大小', '修改时间', '文件数', '占比'], ['名称', '所在文件夹', '大小', '修改时间']],
    [{ width: 760, height: 900 }, ['名称', '大小', '修改时间'], ['名称', '所在文件夹', '大小']],
    [PHONE, ['名称', '大小'], ['名称', '所在文件夹']],
  ];
  for (const [viewport, listing, results] of cases) {
    const { page } = await open(t, { viewport });
    let m = await measure(page);
    assert.deepEqual(m.heads, listing, `${viewport.width}: listing`);
    assert.equal(m.width, viewport.width, `${viewport.width}: no sideways scroll`);
    // Cells line up with their headers.
    const cells = await page.locator('#list .vrow:visible').first().locator('[role=gridcell]:visible').count();
    assert.equal(cells, listing.length, `${viewport.width}: cells`);
    await searchFor(page, 'live');
    m = await measure(page);
    assert.deepEqual(m.heads, results, `${viewport.width}: results`);
    assert.equal(m.width, viewport.width);
  }
});

test('on a phone the tree and the list take turns, and choosing a folder shows its listing', async (t) => {
  const { page, problems } = await open(t, { viewport: PHONE });
  assert.equal(await page.locator('#tree').isVisible(), false);
  assert.equal(await page.locator('#list').isVisible(), true);
  await page.locator('.pane-btn', { hasText: '文件夹树' }).click();
  assert.equal(await page.locator('#tree').isVisible(), true);
  assert.equal(await page.locator('#list').isVisible(), false);
  assert.equal(await page.locator('.pane-btn', { hasText: '文件夹树' }).getAttribute('aria-pressed'), 'true');
  const tree = await page.locator('#tree').boundingBox();
  assert.ok(tree.height >= PHONE.height * 0.5, `tree ${tree.height} px tall`);
  await page.locator('#tree .vrow:visible', { hasText: 'Music' }).click();
  assert.equal(await page.locator('#list').isVisible(), true);
  assert.equal(await page.evaluate(() => location.hash), '#/Music');
  assert.deepEqual(await rowTexts(page, 'list'), ['Live', 'song.mp3']);
  // The space map starts closed, and opens on request.
  assert.equal(await page.locator('#tmtoggle').getAttribute('aria-expanded'), 'false');
  await page.locator('#tmtoggle').click();
  assert.equal(await page.locator('#tm').isVisible(), true);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), PHONE.width);
  assert.deepEqual(problems, []);
});
