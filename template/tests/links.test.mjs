// Taking things out of the page: names selectable as text, the full path of
// an item copied, links to a folder, a file and a search that open them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { tempDir, launch, openPage, makePage, searchFor, waitForFolder } from './support.mjs';
import { richTree } from './fixtures.mjs';
import { snapshot, skipCli as skip } from './snapshots.mjs';

const FILES = { 'top.txt': 5, 'Music/song #1 & more?.mp3': 40, 'Music/Live/live.flac': 30, 'Music/Live/50% off.txt': 2, '文档/报告 2020.docx': 70, 'Music/Empty/': 0 };

let browser, tmp, root, url;
before(async () => {
  browser = await launch();
  tmp = tempDir('ostrivel-links-');
  if (skip) return;
  root = join(tmp.dir, 'Disk', 'Data');
  url = pathToFileURL(snapshot(root, FILES, join(tmp.dir, 'out'), 'Links')).href;
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});
async function open(t, target, options = {}) {
  const p = await openPage(browser, target, { locale: 'en-US', ...options });
  // What each copy puts on the clipboard: the text field the page copies from, or the selected text.
  await p.page.evaluate(() => {
    window.__copied = [];
    document.addEventListener('copy', () => {
      const a = document.activeElement;
      window.__copied.push(a && a.tagName === 'TEXTAREA' ? a.value : String(getSelection()));
    });
  });
  t.after(() => p.close());
  return p;
}
const copied = (page) => page.evaluate(() => window.__copied);
const row = (page, name) => page.locator('#list .vrow:visible').filter({ has: page.locator('.namecell .t', { hasText: name }) });

test('copy path and Ctrl+C give the full path of the active row; a selected name copies as text', { skip }, async (t) => {
  const { page, problems } = await open(t, url + '#/Music');
  await waitForFolder(page, 'Music');
  await page.locator('#copypath').click();
  await row(page, 'song #1 & more?.mp3').click();
  await page.locator('#copypath').click();
  await page.locator('#list').focus();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Control+c');
  assert.deepEqual(await copied(page), [`${root}/Music/Empty`, `${root}/Music/song #1 & more?.mp3`, `${root}/Music/Live`]);
  assert.equal(await page.locator('#toast').innerText(), `Copied: ${root}/Music/Live`);
  // The names are text that can be selected; with a selection, Ctrl+C copies it and nothing else.
  assert.equal(await row(page, 'song').locator('.namecell .t').evaluate((e) => getComputedStyle(e).userSelect), 'text');
  await row(page, 'song').locator('.namecell .t').evaluate((e) => getSelection().selectAllChildren(e));
  await page.keyboard.press('Control+c');
  assert.equal((await copied(page)).at(-1), 'song #1 & more?.mp3');
  assert.equal(await page.locator('#crumbs .here').innerText(), 'Music', 'selecting a name opens nothing');
  // An empty folder: its own path.
  await page.evaluate(() => { getSelection().removeAllRanges(); location.hash = '#/Music/Empty'; });
  await waitForFolder(page, 'Empty');
  await page.locator('#copypath').click();
  assert.equal((await copied(page)).at(-1), `${root}/Music/Empty`);
  assert.deepEqual(problems, []);
});

test('links to a file, a folder and a search open them again; old folder links keep working', { skip }, async (t) => {
  const { page } = await open(t, url + '#/Music/Live');
  await waitForFolder(page, 'Live');
  await row(page, '50% off.txt').click();
  await page.locator('#copylink').click();
  await row(page, 'live.flac').click();
  await page.keyboard.press('Backspace');
  await waitForFolder(page, 'Music');
  await page.locator('#copylink').click(); // the folder Live, selected in Music
  await page.locator('#tree .vrow', { hasText: '文档' }).click();
  await waitForFolder(page, '文档');
  await page.locator('#copylink').click(); // nothing selected: its first row
  await searchFor(page, 'song #1');
  await page.locator('#copylink').click();
  const links = await copied(page);
  const base = url.replace(/#.*$/, '');
  assert.deepEqual(links, [
    base + '#/Music/Live?f=50%25%20off.txt',
    base + '#/Music/Live',
    base + '#/%E6%96%87%E6%A1%A3?f=%E6%8A%A5%E5%91%8A%202020.docx',
    base + '#/?q=song%20%231',
  ]);
  for (const [link, folder, selected] of [[links[0], 'Live', '50% off.txt'], [links[1], 'Live', null], [links[2], '文档', '报告 2020.docx']]) {
    const p = await open(t, link);
    await waitForFolder(p.page, folder);
    if (selected) assert.equal(await p.page.locator('#list .vrow.sel .namecell .t').innerText(), selected, link);
    else assert.equal(await p.page.locator('#list .vrow.sel').count(), 0, link);
  }
  const s = await open(t, links[3]);
  await s.page.waitForFunction(() => document.querySelector('#qinfo').dataset.query === 'song #1');
  assert.equal(await s.page.locator('#q').inputValue(), 'song #1');
  assert.equal(await s.page.locator('#list .vrow:visible .namecell .t').first().innerText(), 'song #1 & more?.mp3');
  // Following a link in the open page.
  await s.page.evaluate((h) => { location.hash = h; }, '#/Music?f=' + encodeURIComponent('song #1 & more?.mp3'));
  await s.page.waitForFunction(() => document.querySelector('#list .vrow.sel .namecell .t')?.textContent === 'song #1 & more?.mp3');
});

test('paths under a drive are copied with backslashes', async (t) => {
  const pageUrl = makePage(tmp.dir, richTree(), { root: 'C:/Data', fileName: 'drive.html' });
  const { page, problems } = await open(t, pageUrl + '#/Music');
  await waitForFolder(page, 'Music');
  await page.locator('#copypath').click();
  await row(page, 'song.mp3').click();
  await page.locator('#copypath').click();
  assert.deepEqual(await copied(page), ['C:\\Data\\Music\\Live', 'C:\\Data\\Music\\song.mp3']);
  assert.deepEqual(problems, []);
});
