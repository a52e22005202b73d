// Compare benchmark: two pages of one generated tree (by default 1,000,000
// files in 100,000 folders), the later one with about 1% of the files removed,
// 1% grown and 1% added, and 0.5% of the folders gone, its root on another
// drive. Opens the later page in headless Chromium, hands it the earlier one
// through the file input and reports the time to read and parse it, to match
// the two trees, and to list "only changes" of the whole tree; then adds it
// to the later page's catalogue and times searches of both together.
//
//   node bench/compare_bench.mjs [--files N] [--dirs N]
//
// Needs template/node_modules (npm ci in template/). Prints figures.
import { mkdirSync, writeFileSync, readFileSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { fillTemplate, joinLines, CHROMIUM, CHROMIUM_ARGS } from '../template/tests/support.mjs';
import { chromium } from '../template/node_modules/playwright-core/index.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? Number(process.argv[i + 1]) : fallback; };
const FILES = arg('--files', 1000000), DIRS = arg('--dirs', 100000);

const mix = (a, b) => { let h = Math.imul(a ^ 0x9e3779b9, 0x85ebca6b) ^ Math.imul(b + 0x632be5ab, 0xc2b2ae35); h ^= h >>> 15; h = Math.imul(h, 0x2c1b3c6d); h ^= h >>> 12; return (h >>> 0) / 4294967296; };

// The tree: parents, names and file counts are the same for both pages; the
// later page (later = true) drops, grows and adds files and drops folders.
function page(later, root) {
  const parent = new Int32Array(DIRS), kids = Array.from({ length: DIRS }, () => []), count = new Int32Array(DIRS);
  for (let d = 1; d < DIRS; d++) { parent[d] = d < 30 ? 0 : Math.max(0, d - 1 - Math.floor(mix(d, 1) * mix(d, 2) * d)); kids[parent[d]].push(d); }
  for (let f = 0; f < FILES; f++) count[Math.floor(mix(f, 3) * DIRS)]++;
  const gone = (d) => later && d > 0 && mix(d, 4) < 0.005;
  const order = [], index = new Int32Array(DIRS).fill(-1), path = new Array(DIRS);
  path[0] = root;
  const stack = [0];
  while (stack.length) {
    const d = stack.pop();
    index[d] = order.length;
    order.push(d);
    const live = kids[d].filter((k) => !gone(k));
    for (const k of live) path[k] = path[d] + '/folder ' + k;
    kids[d] = live;
    for (let i = live.length - 1; i >= 0; i--) stack.push(live[i]);
  }
  let total = 0, files = 0;
  const lines = order.map((d) => {
    let text = '', sum = 0;
    const add = (name, size) => { text += `,"${name}*${size}*2024/5/1 12:00:00"`; sum += size; files++; };
    for (let k = 0; k < count[d]; k++) {
      const r = mix(d * 7919 + k, 5), size = Math.floor(mix(d, k) * 2e6);
      if (later && r < 0.01) continue;
      add(`file ${k}.dat`, later && r < 0.02 ? size * 2 + 1 : size);
      if (later && r > 0.99) add(`new ${k}.dat`, 1000 + k);
    }
    total += sum;
    return `D.p(["${path[d]}*0*2024/5/1 12:00:00"${text ? text + ',' + sum : ',0'},"${kids[d].map((k) => index[k]).join('*')}"])`;
  });
  return { lines, total, files, dirs: order.length };
}

function write(name, p, root) {
  const template = readFileSync(join(here, '../template/template.html'), 'utf8').replace(/^\uFEFF/, '');
  const html = fillTemplate(template, {
    app: 'Ostrivel', ver: '1.0', date: '2024/5/1', time: '12:00:00', link: '', title: name, linkFiles: 'false',
    protocol: '', linkRoot: '', root, numFiles: p.files, numDirs: p.dirs, totSize: p.total, dirData: joinLines(p.lines),
  });
  const file = join(here, 'out', name + '.html');
  writeFileSync(file, '\uFEFF' + html, 'utf8');
  console.log(`${name}: ${p.files.toLocaleString('en')} files in ${p.dirs.toLocaleString('en')} folders, ${(statSync(file).size / 1048576).toFixed(0)} MB`);
  return file;
}

mkdirSync(join(here, 'out'), { recursive: true });
const older = write('compare_old', page(false, 'D:/Bench'), 'D:/Bench');
const newer = write('compare_new', page(true, 'E:/Bench'), 'E:/Bench');
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
try {
  for (let run = 0; run < 3; run++) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'en-US' });
    const tab = await context.newPage();
    await tab.goto(pathToFileURL(newer).href, { timeout: 120000 });
    await tab.waitForFunction(() => window.ostrivelTimings && window.ostrivelTimings.ready, null, { timeout: 120000 });
    const t0 = Date.now();
    await tab.locator('#cmpfile').setInputFiles(older);
    await tab.waitForFunction(() => window.ostrivelCompare && window.ostrivelCompare.read, null, { timeout: 120000, polling: 50 });
    const wall = Date.now() - t0;
    const c = await tab.evaluate(() => window.ostrivelCompare);
    const only = await tab.evaluate(() => { const t = performance.now(); document.getElementById('cmponly').click(); return performance.now() - t; });
    const bar = await tab.locator('#cmpbar').innerText();
    const heap = await tab.evaluate(() => performance.memory ? performance.memory.usedJSHeapSize : 0);
    console.log(`run ${run + 1}: read and parse ${c.read.toFixed(0)} ms, match ${c.diff.toFixed(0)} ms, `
      + `from setInputFiles to marks ${wall} ms, "only changes" of the whole tree ${only.toFixed(0)} ms, JS heap ${(heap / 1048576).toFixed(0)} MB`);
    if (run === 0) console.log('  ' + bar.replace(/\n/g, ' | '));
    await context.close();
  }
  // The catalogue: the earlier page added to the later one, then searched together.
  for (let run = 0; run < 2; run++) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'en-US' });
    const tab = await context.newPage();
    await tab.goto(pathToFileURL(newer).href, { timeout: 120000 });
    await tab.waitForFunction(() => window.ostrivelTimings && window.ostrivelTimings.ready, null, { timeout: 120000 });
    const t0 = Date.now();
    await tab.locator('#catfile').setInputFiles(older);
    await tab.waitForSelector('#catbar:not([hidden])', { timeout: 120000 });
    const added = Date.now() - t0;
    const keystroke = (q) => tab.evaluate((q) => new Promise((resolve) => {
      const box = document.getElementById('q'), t = performance.now();
      box.value = q;
      box.dispatchEvent(new Event('input', { bubbles: true }));
      setTimeout(() => requestAnimationFrame(() => resolve({ ms: performance.now() - t, info: document.getElementById('qinfo').textContent })), 0);
    }), q);
    const first = await keystroke('file 12');
    const again = [];
    for (const q of ['file 123', 'folder 99', '*.dat']) { await keystroke(''); again.push(q + ' ' + (await keystroke(q)).ms.toFixed(0) + ' ms'); }
    console.log(`catalogue run ${run + 1}: page added in ${added} ms; first search of both (indexes built) ${first.ms.toFixed(0)} ms `
      + `[${first.info}]; then ${again.join(', ')}`);
    await context.close();
  }
} finally {
  await browser.close();
}
