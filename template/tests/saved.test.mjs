// A saved copy of the page: the browser's "save page" (the document as it
// stands, serialised) and MHTML keep the data, and the copy works as the page
// did: tree, listing, search, navigation, nothing drawn twice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makePage, tempDir, launch, openPage, rowTexts, searchFor } from './support.mjs';
import { richTree, ROOT } from './fixtures.mjs';

const TITLE = 'Saved </plaintext> copy\r\ntitle=second line';
let browser, tmp, url;
before(async () => {
  browser = await launch();
  tmp = tempDir();
  url = makePage(tmp.dir, richTree(), { root: ROOT, title: TITLE });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

// The page works as the original does, with each part drawn once.
async function works(page, problems, what) {
  assert.equal(await page.locator('#title').textContent(), 'Saved </plaintext> copy\ntitle=second line', what);
  assert.equal(await page.locator('#stats .chip').count(), 3, what);
  assert.equal(await page.locator('#legend span').count(), 8, what);
  assert.equal(await page.locator('#damage').isHidden(), true, what);
  assert.equal(await page.locator('.panes').count(), 1, what);
  assert.deepEqual(await rowTexts(page, 'tree'), ['C:/Data', '10', '9', 'Deep', 'Empty', 'Music', 'NoTime', 'Photos 2018', 'R&D', '相册'], what);
  assert.deepEqual(await rowTexts(page, 'list'), ['Live', 'song.mp3'], what);
  await searchFor(page, 'live');
  assert.deepEqual(await rowTexts(page, 'list'), ['Live', 'live.flac'], what);
  await page.locator('#list .vrow:visible', { hasText: 'live.flac' }).click();
  assert.equal(await page.evaluate(() => location.hash), '#/Music/Live', what);
  assert.deepEqual(await rowTexts(page, 'list'), ['live.flac'], what);
  assert.deepEqual(problems, [], what);
}

test('a page saved as its serialised document works, and so does a copy of the copy', async (t) => {
  let source = url;
  for (const generation of [1, 2, 3]) {
    const p = await openPage(browser, source + '#/Music');
    t.after(() => p.close());
    if (generation > 1) await works(p.page, p.problems, `copy ${generation - 1}`);
    // One copy is saved from a phone's layout.
    if (generation === 2) await p.page.setViewportSize({ width: 390, height: 844 });
    // Saved in the middle of a search, with rows and the map drawn.
    await searchFor(p.page, 'song');
    const html = await p.page.evaluate(() => document.documentElement.outerHTML);
    assert.match(html, /D\.p\(\["C:\/Data\*0\*/);
    const file = join(tmp.dir, `saved-${generation}.html`);
    writeFileSync(file, html);
    source = pathToFileURL(file).href;
  }
  const last = await openPage(browser, source + '#/Music');
  t.after(() => last.close());
  await works(last.page, last.problems, 'copy 3');
});

// The HTML part of an MHTML file, decoded.
function mhtmlDocument(mhtml) {
  const boundary = /boundary="([^"]+)"/.exec(mhtml)[1];
  const part = mhtml.split('--' + boundary).find((p) => /Content-Type: text\/html/i.test(p));
  const body = part.slice(part.search(/\r?\n\r?\n/)).replace(/^\s+/, '');
  assert.match(part, /Content-Transfer-Encoding: quoted-printable/i);
  const bytes = Buffer.from(body.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/g, (all, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
  return bytes.toString('utf8');
}

test('an MHTML snapshot keeps the data block whole', async (t) => {
  const p = await openPage(browser, url + '#/Music');
  t.after(() => p.close());
  const cdp = await p.context.newCDPSession(p.page);
  const { data } = await cdp.send('Page.captureSnapshot', { format: 'mhtml' });
  const html = mhtmlDocument(data);
  // MHTML keeps no script; what it must keep is the data, as the page read it.
  const at = html.indexOf('<plaintext id="ostrivel-data"');
  assert.ok(at > 0, 'the data block is in the snapshot');
  const block = html.slice(html.indexOf('>', at) + 1).replace(/\r\n/g, '\n');
  const original = await p.page.evaluate(() => document.getElementById('ostrivel-data').textContent);
  assert.ok(original.length > 1000);
  assert.ok(block.startsWith(original), 'the block as the page read it');
  assert.match(block, /\nD\.p\(\["C:\/Data\/Music\/Live\*0\*/);
});
