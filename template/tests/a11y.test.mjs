// Accessibility: axe-core on the main views, in both languages and colour
// schemes and on a phone, and what a keyboard and a screen reader get.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makePage, tempDir, launch, searchFor, templatePath } from './support.mjs';
import { richTree, ROOT } from './fixtures.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const PHONE = { width: 390, height: 844 };
let browser, tmp, url, damaged, linked, broken, older;
before(async () => {
  browser = await launch();
  tmp = tempDir();
  url = makePage(tmp.dir, richTree(), { root: ROOT });
  damaged = makePage(tmp.dir, richTree(), { root: ROOT, fileName: 'damaged.html', numFiles: 99 });
  broken = makePage(tmp.dir, null, { root: ROOT, fileName: 'broken.html', lines: [] });
  // An earlier snapshot of the same tree: one folder gone, so every kind of change shows.
  const earlier = richTree();
  earlier.dirs = earlier.dirs.slice(1);
  older = join(tmp.dir, 'older.html');
  makePage(tmp.dir, earlier, { root: ROOT, fileName: 'older.html', numFiles: 12 });
  linked = makePage(tmp.dir, richTree(), { root: ROOT, fileName: 'linked.html', linkFiles: 'true', protocol: 'file:///', linkRoot: 'D:/Share/' });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

// The page's policy lets no other script run, axe included: the context
// bypasses it for the test.
async function open(t, target, { locale = 'zh-CN', colorScheme = 'light', viewport = { width: 1366, height: 820 } } = {}) {
  const context = await browser.newContext({ locale, colorScheme, viewport, bypassCSP: true });
  t.after(() => context.close());
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(target);
  await page.waitForFunction(() => window.ostrivelTimings && window.ostrivelTimings.ready);
  return { page, problems };
}
async function axe(page) {
  await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.map((v) => `${v.impact} ${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | ')}`);
}

const VIEWS = [
  ['root', url => url, {}],
  ['folder', url => url + '#/Music', {}],
  ['search', url => url, {}, 'r'],
  ['no match', url => url, {}, 'nothing-like-this'],
  ['empty folder', url => url + '#/Empty', {}],
  ['phone', url => url + '#/Music', { viewport: PHONE }],
  ['phone search', url => url, { viewport: PHONE }, 'live'],
  ['phone tree', url => url + '#/Music', { viewport: PHONE, colorScheme: 'dark' }],
  ['dark', url => url + '#/Music', { colorScheme: 'dark' }],
  ['dark phone, English', url => url, { colorScheme: 'dark', locale: 'en-US', viewport: PHONE }],
  ['English search', url => url, { locale: 'en-US' }, '*.txt'],
  ['stale link', url => url + '#/nope/x', {}],
  ['file links, result opened', () => linked, {}, 'bottom'],
  ['damaged, dark', () => damaged, { colorScheme: 'dark' }],
  ['damaged', () => damaged, {}],
  ['template notice', () => pathToFileURL(templatePath).href, {}],
  ['broken notice, English', () => broken, { locale: 'en-US' }],
  ['template notice, dark', () => pathToFileURL(templatePath).href, { colorScheme: 'dark' }],
  ['compare', url => url, { act: 'compare' }],
  ['compare, only changes, dark', url => url, { act: 'only changes', colorScheme: 'dark' }],
  ['catalogue search', url => url, { act: 'catalogue' }, 'live'],
  ['largest, dark', url => url, { act: 'largest', colorScheme: 'dark' }],
  ['filters', url => url, { act: 'filters' }],
  ['totals, English', url => url + '#/Music', { act: 'totals', locale: 'en-US' }],
];

test('axe-core finds no violation on the main views', async (t) => {
  const found = {};
  for (const [name, target, options, query] of VIEWS) {
    const { page, problems } = await open(t, target(url), options);
    if (options.act === 'compare' || options.act === 'only changes') {
      await page.locator('#cmpfile').setInputFiles(older);
      await page.waitForFunction(() => !document.querySelector('#cmpbar')?.hidden);
      if (options.act === 'only changes') await page.locator('#cmponly').check();
    }
    if (options.act === 'catalogue') {
      await page.locator('#catfile').setInputFiles([older]);
      await page.waitForFunction(() => !document.querySelector('#catbar')?.hidden);
    }
    if (options.act === 'largest') await page.locator('#largest').click();
    if (options.act === 'filters') await page.locator('#filterbtn').click();
    if (options.act === 'totals') await page.locator('#totalsbtn').click();
    if (query) await searchFor(page, query);
    if (name === 'phone tree') await page.locator('.pane-btn').first().click();
    if (name.endsWith('result opened')) await page.locator('#list .vrow:visible').first().click();
    if (name === 'folder' || name === 'dark') {
      // A selected row and the keyboard cursor in the list.
      await page.locator('#list').focus();
      await page.keyboard.press('ArrowDown');
    }
    const v = await axe(page);
    if (v.length) found[name] = v;
    assert.deepEqual(problems, [], name);
  }
  assert.deepEqual(found, {});
});

test('the list and the tree tell assistive technology where the cursor is, and counts are announced', async (t) => {
  const { page } = await open(t, url);
  const active = () => page.evaluate(() => {
    const host = document.activeElement, id = host.getAttribute('aria-activedescendant');
    const row = id && document.getElementById(id);
    return row ? [host.getAttribute('role'), row.getAttribute('role'), row.querySelector('.nm, .namecell .t').textContent] : null;
  });
  await page.locator('#list').focus();
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await active(), ['grid', 'row', '9']);
  await page.keyboard.press('End');
  assert.deepEqual(await active(), ['grid', 'row', '报告 2018.docx']);
  assert.equal(await page.locator('#list').getAttribute('aria-rowcount'), '19');
  assert.equal(await page.locator('#list-active').getAttribute('aria-rowindex'), '19');
  await page.locator('#tree').focus();
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await active(), ['tree', 'treeitem', '10']);
  assert.equal(await page.locator('#qinfo').getAttribute('role'), 'status');
  await searchFor(page, 'live');
  assert.equal(await page.locator('#qinfo').innerText(), '找到 2 项');
  assert.equal(await page.locator('#list').getAttribute('aria-label'), '搜索结果');
});

test('the treemap is reached by keyboard and read as a list of its rectangles', async (t) => {
  const { page } = await open(t, url);
  await page.waitForFunction(() => document.querySelectorAll('#tmlist button').length > 0);
  const items = await page.locator('#tmlist button').allInnerTexts();
  assert.equal(items[0], 'Music，6.68 MB，占 57.5%');
  assert.ok(items.some((s) => s.startsWith('Photos 2018，3.81 MB')), items.join('\n'));
  // Tab reaches one of them; the arrows move; the focused one is drawn highlighted; Enter opens.
  await page.locator('#tmtoggle').focus();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), items[0]);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), items[1]);
  assert.equal(await page.locator('#tmlist button[tabindex="0"]').count(), 1);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => location.hash === '#/Music');
  await page.waitForFunction(() => document.querySelector('#tmlist button')?.textContent.startsWith('song.mp3'));
  assert.equal((await page.locator('#tmlist button').allInnerTexts())[0].split('，')[0], 'song.mp3');
});
