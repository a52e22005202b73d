// Search as people mean it: words combined, trimmed input, paths, Unicode
// normalisation and full case folding, "?" as one character. On a page made
// by hand and, for names as a file system writes them, on one made by
// ostrivel-cli.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makePage, tempDir, launch, openPage, rowTexts, templatePath, searchFor } from './support.mjs';

const T = '2020/1/1 0:00:00';
const NAMES = {
  '': ['cafe\u0301 menu.txt', 'Caf\u00e9 bill.txt', 'straße.txt', 'STRASSE plan.txt', '\u{1F389}party\u{1F389}.png',
    'xpartyx.png', 'google-cloud-sdk.zip', 'android sdk.zip', 'google maps.txt', 'ΟΔΟΣ.txt', 'ﬁle.txt', ' spaced .txt'],
  'usr': [],
  'usr/share': ['share.txt'],
  'usr/share/doc': ['readme.txt', 'copying'],
  'usr/share/doc/old': ['readme.txt'],
  'opt/share/doc': ['guide.txt'],
  'usr/lib': ['docs.txt'],
};

function tree() {
  const nodes = { '': { time: T, files: [], dirs: [] } };
  for (const rel of Object.keys(NAMES)) {
    let p = '';
    for (const part of rel ? rel.split('/') : []) {
      const next = p ? p + '/' + part : part;
      if (!nodes[next]) { nodes[next] = { name: part, time: T, files: [], dirs: [] }; nodes[p].dirs.push(nodes[next]); }
      p = next;
    }
    nodes[rel].files = NAMES[rel].map((n, i) => [n, 100 + i, T]);
  }
  return nodes[''];
}

// query -> the names found, in the page's order (folders first).
const CASES = [
  ['google sdk', ['google-cloud-sdk.zip']],
  ['  google   sdk  ', ['google-cloud-sdk.zip']],
  ['sdk google', ['google-cloud-sdk.zip']],
  ['  straße ', ['straße.txt', 'STRASSE plan.txt']],
  ['STRASSE', ['straße.txt', 'STRASSE plan.txt']],
  ['caf\u00e9', ['cafe\u0301 menu.txt', 'Caf\u00e9 bill.txt']],
  ['cafe\u0301', ['cafe\u0301 menu.txt', 'Caf\u00e9 bill.txt']],
  ['CAFÉ *', ['cafe\u0301 menu.txt', 'Caf\u00e9 bill.txt']],
  ['?party?.png', ['\u{1F389}party\u{1F389}.png', 'xpartyx.png']],
  ['οδος', ['ΟΔΟΣ.txt']],
  ['οδοσ.txt', ['ΟΔΟΣ.txt']],
  ['file', ['ﬁle.txt']],
  ['share/doc', ['doc', 'old', 'doc', 'readme.txt', 'copying', 'readme.txt', 'guide.txt']],
  ['usr/share/doc', ['doc', 'old', 'readme.txt', 'copying', 'readme.txt']],
  // A leading "/" starts at the root.
  ['/share', []],
  ['/opt', ['opt', 'share', 'doc', 'guide.txt']],
  ['/usr/share/doc/read', ['readme.txt']],
  ['doc/read', ['readme.txt']],
  ['lib/doc', ['docs.txt']],
  ['share/*.txt', ['share.txt']],
  ['share/*/*.txt', ['readme.txt', 'guide.txt']],
  ['/usr/*/doc', ['doc']],
  ['doc/*/readme.txt', ['readme.txt']],
  ['readme share/doc', ['readme.txt', 'readme.txt']],
  // The text as typed counts too, spaces and all.
  ['android sdk.zip', ['android sdk.zip']],
  ['   ', null],
];

let browser, tmp, url;
before(async () => {
  browser = await launch();
  tmp = tempDir();
  url = makePage(tmp.dir, tree(), { root: '/data' });
});
after(async () => {
  await browser?.close();
  tmp?.remove();
});

test('search combines words, folds case and composition, matches paths and counts code points', async (t) => {
  const p = await openPage(browser, url);
  t.after(() => p.close());
  for (const [q, found] of CASES) {
    await searchFor(p.page, q);
    if (found === null) {
      assert.equal(await p.page.locator('#qinfo').innerText(), '', JSON.stringify(q));
      assert.equal(await p.page.locator('#crumbs .here').innerText(), '/data');
      continue;
    }
    assert.deepEqual(await rowTexts(p.page, 'list'), found, JSON.stringify(q));
  }
  // A path word answers with the folder each item is in.
  await searchFor(p.page, '/usr/share/doc/read');
  assert.deepEqual(await rowTexts(p.page, 'list', 1), ['/data/usr/share/doc']);
  assert.deepEqual(p.problems, []);
});

test('a few names to fold among many plain ones are found where they are', async (t) => {
  // Most names are lower-cased in bulk and the few others folded one by one:
  // the starts of the names after them must still be right.
  const files = [];
  for (let i = 0; i < 200; i++) files.push([`plain ${String(i).padStart(3, '0')}.txt`, i, T]);
  files.splice(50, 0, ['Stra\u00dfe.txt', 1, T]);
  files.splice(120, 0, ['cafe\u0301 \u0130.txt', 1, T]);
  const p = await openPage(browser, makePage(tmp.dir, { time: T, files, dirs: [{ name: 'ﬁx', time: T }] }, { root: '/few', fileName: 'few.html' }));
  t.after(() => p.close());
  for (const [q, found] of [['strasse', ['Stra\u00dfe.txt']], ['caf\u00e9', ['cafe\u0301 \u0130.txt']], ['plain 199', ['plain 199.txt']],
    ['plain 050', ['plain 050.txt']], ['fix', ['ﬁx']], ['*.txt', null]]) {
    await searchFor(p.page, q);
    if (found) assert.deepEqual(await rowTexts(p.page, 'list'), found, q);
    else assert.equal(await p.page.locator('#qinfo').innerText(), '找到 202 项');
  }
  assert.deepEqual(p.problems, []);
});

const cli = process.env.OSTRIVEL_CLI;
let usable = false;
try { accessSync(cli || '', constants.X_OK); usable = true; } catch { /* not built */ }

test('names as the file system writes them: decomposed, emoji, folded', { skip: usable ? false : 'ostrivel-cli is not part of this build' }, async (t) => {
  const dir = tempDir('ostrivel-cli-search-');
  t.after(() => dir.remove());
  const src = join(dir.dir, 'src');
  mkdirSync(join(src, 'usr/share/doc'), { recursive: true });
  // Composing café shortens its name by as much as folding ß lengthens the next.
  for (const n of ['cafe\u0301.txt', 'Stra\u00dfe.txt', '\u{1F389}party\u{1F389}.png', 'google-cloud-sdk.zip']) writeFileSync(join(src, n), 'x');
  writeFileSync(join(src, 'usr/share/doc/readme.txt'), 'xy');
  const out = join(dir.dir, 'out');
  mkdirSync(out);
  const file = execFileSync(cli, ['-q', '--template', templatePath, src, out], {
    env: { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', TZ: 'UTC' }, encoding: 'utf8',
  }).trim();
  const p = await openPage(browser, pathToFileURL(file).href);
  t.after(() => p.close());
  for (const [q, found] of [['CAF\u00c9', ['cafe\u0301.txt']], ['strasse', ['Stra\u00dfe.txt']],
    ['?party?.png', ['\u{1F389}party\u{1F389}.png']], [' sdk google ', ['google-cloud-sdk.zip']],
    ['share/doc/', ['readme.txt']], ['usr/share', ['share', 'doc', 'readme.txt']]]) {
    await searchFor(p.page, q);
    assert.deepEqual(await rowTexts(p.page, 'list'), found, JSON.stringify(q));
  }
  assert.deepEqual(p.problems, []);
});
