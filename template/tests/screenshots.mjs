// Screenshots of the main views, light and dark, Chinese and English, for a
// person to look at (not a test):  node tests/screenshots.mjs [OUT-DIR]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makePage, tempDir, launch, openPage, searchFor } from './support.mjs';
import { richTree } from './fixtures.mjs';

const out = process.argv[2] || 'screenshots';
const PHONE = { width: 390, height: 844 };
mkdirSync(out, { recursive: true });

// The small test tree, with a folder full enough to show a real treemap.
function showcase() {
  const tree = richTree();
  const kinds = ['jpg', 'mp4', 'mp3', 'zip', 'pdf', 'exe', 'docx', 'psd', 'mkv', 'txt'];
  const files = [];
  for (let i = 0; i < 46; i++) {
    const ext = kinds[i % kinds.length];
    files.push([`项目资料 ${String(i + 1).padStart(2, '0')}.${ext}`, Math.round(3e9 / (i + 2) ** 1.6), `2023/${1 + (i % 12)}/${1 + (i % 27)} ${i % 24}:${String(i % 60).padStart(2, '0')}:07`]);
  }
  tree.dirs.push({
    name: 'Projects', time: '2023/12/1 9:00:00', files,
    dirs: [
      { name: 'Backups', time: '2023/11/1 1:00:00', files: [['full.7z', 8.2e9, '2023/11/1 1:00:00']] },
      { name: 'Renders', time: '2023/10/1 1:00:00', files: [['final.mov', 5.5e9, '2023/10/1 1:00:00'], ['draft.mov', 2.1e9, '2023/9/1 1:00:00']] },
      { name: 'Sources', time: '2023/8/1 1:00:00', files: [['main.cpp', 48000, '2023/8/1 1:00:00']] },
    ],
  });
  return tree;
}

const browser = await launch();
const tmp = tempDir();
try {
  const url = makePage(tmp.dir, showcase(), { title: 'D:\\Work 快照', root: 'D:/Work' });
  const shots = [
    { name: 'zh-light-root', locale: 'zh-CN', scheme: 'light', hash: '' },
    { name: 'zh-light-projects', locale: 'zh-CN', scheme: 'light', hash: '#/Projects' },
    { name: 'zh-dark-projects', locale: 'zh-CN', scheme: 'dark', hash: '#/Projects' },
    { name: 'en-light-projects', locale: 'en-US', scheme: 'light', hash: '#/Projects' },
    { name: 'en-dark-root', locale: 'en-US', scheme: 'dark', hash: '' },
    { name: 'zh-light-search', locale: 'zh-CN', scheme: 'light', hash: '', query: '*.mov' },
    { name: 'en-dark-search', locale: 'en-US', scheme: 'dark', hash: '', query: 'r&d' },
    { name: 'zh-light-deep', locale: 'zh-CN', scheme: 'light', hash: '#/Deep/a/b/c/d/e/f/g/h/i/j' },
    { name: 'zh-light-narrow', locale: 'zh-CN', scheme: 'light', hash: '#/Projects', viewport: { width: 760, height: 900 } },
    { name: 'zh-light-phone', locale: 'zh-CN', scheme: 'light', hash: '#/Projects', viewport: PHONE },
    { name: 'zh-dark-phone', locale: 'zh-CN', scheme: 'dark', hash: '', viewport: PHONE },
    { name: 'en-light-phone-search', locale: 'en-US', scheme: 'light', hash: '', query: '*.mov', viewport: PHONE },
    { name: 'en-dark-phone-tree', locale: 'en-US', scheme: 'dark', hash: '#/Deep/a/b/c/d/e/f/g/h/i/j', viewport: PHONE, tree: true },
    { name: 'en-dark-phone-map', locale: 'en-US', scheme: 'dark', hash: '#/Projects', viewport: PHONE, map: true },
    { name: 'zh-light-print', locale: 'zh-CN', scheme: 'light', hash: '#/Projects', print: true },
    { name: 'en-light-stale-link', locale: 'en-US', scheme: 'light', hash: '#/nope/x' },
    { name: 'zh-light-largest', locale: 'zh-CN', scheme: 'light', hash: '', act: 'largest' },
    { name: 'en-dark-largest', locale: 'en-US', scheme: 'dark', hash: '', act: 'largest' },
    { name: 'zh-dark-filters', locale: 'zh-CN', scheme: 'dark', hash: '', act: 'filters' },
    { name: 'en-light-filters', locale: 'en-US', scheme: 'light', hash: '', act: 'filters' },
    { name: 'zh-light-totals', locale: 'zh-CN', scheme: 'light', hash: '#/Projects', act: 'totals' },
    { name: 'en-dark-totals', locale: 'en-US', scheme: 'dark', hash: '', act: 'totals' },
  ];
  for (const s of shots) {
    const p = await openPage(browser, url + s.hash, {
      locale: s.locale, colorScheme: s.scheme, viewport: s.viewport || { width: 1366, height: 820 },
    });
    if (s.query) {
      await searchFor(p.page, s.query);
    }
    if (s.tree) await p.page.locator('.pane-btn').first().click();
    if (s.map) await p.page.locator('#tmtoggle').click();
    if (s.print) await p.page.emulateMedia({ media: 'print' });
    if (s.act === 'largest') {
      await p.page.locator('#largest').click();
      await p.page.locator('#showmode button[data-mode="files"]').click();
    } else if (s.act === 'filters') {
      await p.page.locator('#filterbtn').click();
      await p.page.locator('#fmin').fill('100 MB');
      await p.page.locator('#fkind').selectOption('2');
      await p.page.locator('#q').fill('项目');
      await p.page.waitForTimeout(100);
      await p.page.locator('#showmode button[data-mode="mixed"]').click();
      await p.page.locator('#thead button[data-key="size"]').click();
    } else if (s.act === 'totals') {
      await p.page.locator('#totalsbtn').click();
    }
    if (s.name.includes('projects')) {
      await p.page.locator('#list').focus();
      await p.page.keyboard.press('ArrowDown');
      await p.page.keyboard.press('ArrowDown');
      await p.page.locator('#tm').hover({ position: { x: 60, y: 40 } });
    }
    await p.page.waitForTimeout(150);
    await p.page.screenshot({ path: join(out, s.name + '.png'), fullPage: !!s.print });
    if (p.problems.length) console.log(s.name, p.problems);
    await p.close();
  }
  // Comparing with an earlier snapshot, and a catalogue of three.
  const older = showcase();
  const projects = older.dirs.find((d) => d.name === 'Projects');
  projects.dirs[0].files = [['full.7z', 6.1e9, '2023/10/1 1:00:00'], ['old.7z', 3.3e9, '2023/9/1 1:00:00']];
  projects.dirs[1].files = [['final.mov', 5.5e9, '2023/10/1 1:00:00']];
  projects.files = projects.files.slice(4);
  older.dirs.push({ name: 'Downloads', time: '2023/1/1 1:00:00', files: [['setup.exe', 9.1e8, '2023/1/1 1:00:00'], ['movie.mkv', 2.2e9, '2023/1/2 1:00:00']] });
  const olderFile = new URL(makePage(tmp.dir, older, { title: 'D:\\Work 快照 2023-06', root: 'E:/Work', fileName: 'older.html' })).pathname;
  const drive = (name, root, files) => new URL(makePage(tmp.dir, { time: '2022/1/1 1:00:00', files, dirs: [] },
    { title: name, root, fileName: name.replace(/\W+/g, '_') + '.html' })).pathname;
  const others = [
    drive('Backup 2TB', 'F:/', [['final.mov', 5.5e9, '2022/10/1 1:00:00'], ['final cut notes.txt', 1200, '2022/10/1 1:00:00']]),
    drive('Old laptop', '/media/old', [['final.pdf', 2.4e6, '2021/4/1 1:00:00']]),
  ];
  for (const [locale, scheme] of [['zh-CN', 'light'], ['zh-CN', 'dark'], ['en-US', 'light'], ['en-US', 'dark']]) {
    const tag = locale.slice(0, 2) + '-' + scheme;
    const p = await openPage(browser, url + '#/Projects', { locale, colorScheme: scheme, viewport: { width: 1366, height: 820 } });
    await p.page.locator('#cmpfile').setInputFiles(olderFile);
    await p.page.waitForSelector('#cmpbar:not([hidden])');
    await p.page.waitForTimeout(150);
    await p.page.screenshot({ path: join(out, tag + '-compare.png') });
    await p.page.locator('#cmponly').check();
    await p.page.waitForTimeout(150);
    await p.page.screenshot({ path: join(out, tag + '-compare-only.png') });
    await p.page.locator('#cmpclose').click();
    await p.page.locator('#catfile').setInputFiles(others);
    await p.page.waitForSelector('#catbar:not([hidden])');
    await searchFor(p.page, 'final');
    await p.page.waitForTimeout(150);
    await p.page.screenshot({ path: join(out, tag + '-catalogue.png') });
    if (p.problems.length) console.log(tag, p.problems);
    await p.close();
  }
  console.log(`screenshots in ${out}`);
} finally {
  await browser.close();
  tmp.remove();
}
