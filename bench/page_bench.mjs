// Page benchmark: generates a record block for a large tree (by default
// 1,000,000 files in 100,000 folders), fills template.html with it and opens
// it from file:// in headless Chromium. Reports the time to parse and draw the
// first view, the time a search keystroke takes to answer, a few other
// interactions, and the memory of the tab.
//
//   node bench/page_bench.mjs [--files N] [--dirs N] [--runs N] [--template PATH]
//
// --template measures another build of the page (an older template.html, for
// figures before and after a change).
//
// Needs template/node_modules (npm ci in template/). Not a test: it prints
// figures and exits 0 unless the page fails to open.
import { mkdirSync, writeFileSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { fillTemplate, joinLines, CHROMIUM, CHROMIUM_ARGS } from '../template/tests/support.mjs';
import { chromium } from '../template/node_modules/playwright-core/index.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const FILES = arg('--files', 1000000);
const DIRS = arg('--dirs', 100000);
const RUNS = arg('--runs', 5);
const templateArg = process.argv.indexOf('--template');
const TEMPLATE = templateArg > 0 ? process.argv[templateArg + 1] : join(here, '../template/template.html');

// A small deterministic generator, so every run measures the same page.
let seed = 12345;
const rnd = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296);
const pick = (a) => a[Math.floor(rnd() * a.length)];
const WORDS = ['report', 'photo', 'backup', 'notes', 'draft', 'final', 'data', 'invoice', 'scan', 'track', 'clip',
  'budget', 'summary', 'archive', 'project', 'image', 'video', 'music', 'config', 'readme', '报告', '照片', '合同',
  '资料', '会议记录', '项目', 'R&D', "it's", 'Q3 results', 'übersicht'];
const EXTS = ['txt', 'jpg', 'png', 'pdf', 'docx', 'xlsx', 'mp3', 'mp4', 'zip', 'js', 'cpp', 'h', 'json', 'log', 'dat'];
const amp = (s) => s.split('&').join('&amp;');
const time = () => `20${10 + Math.floor(rnd() * 14)}/${1 + Math.floor(rnd() * 12)}/${1 + Math.floor(rnd() * 28)} `
  + `${Math.floor(rnd() * 24)}:${String(Math.floor(rnd() * 60)).padStart(2, '0')}:${String(Math.floor(rnd() * 60)).padStart(2, '0')}`;

function generate() {
  // Folders: each new folder goes under a random earlier one, biased towards
  // recent ones so that the tree has depth as well as breadth.
  const parent = new Int32Array(DIRS), names = new Array(DIRS);
  const kids = Array.from({ length: DIRS }, () => []);
  parent[0] = -1;
  for (let d = 1; d < DIRS; d++) {
    const p = d < 30 ? 0 : Math.max(0, d - 1 - Math.floor(rnd() * rnd() * d));
    parent[d] = p;
    kids[p].push(d);
    names[d] = `${pick(WORDS)} ${d}`;
  }
  // Files: spread over the folders, with one folder holding 20,000.
  const count = new Int32Array(DIRS);
  const big = Math.min(20000, Math.floor(FILES / 5));
  count[Math.min(7, DIRS - 1)] = big;
  for (let f = big; f < FILES; f++) count[Math.floor(rnd() * DIRS)]++;
  // Catalogue order: depth first, children in name order.
  const order = [], index = new Int32Array(DIRS), path = new Array(DIRS);
  path[0] = 'D:/Bench';
  const stack = [0];
  while (stack.length) {
    const d = stack.pop();
    index[d] = order.length;
    order.push(d);
    const sorted = kids[d].slice().sort((a, b) => (names[a] < names[b] ? -1 : 1));
    for (const k of sorted) path[k] = path[d] + '/' + names[k];
    kids[d] = sorted;
    for (let i = sorted.length - 1; i >= 0; i--) stack.push(sorted[i]);
  }
  let total = 0;
  const lines = new Array(DIRS);
  for (let i = 0; i < DIRS; i++) {
    const d = order[i];
    const files = [];
    for (let k = 0; k < count[d]; k++) files.push(`${pick(WORDS)}_${k}.${pick(EXTS)}`);
    files.sort();
    let sum = 0, text = '';
    for (const f of files) {
      const size = Math.floor(rnd() < 0.05 ? rnd() * 4e9 : rnd() * 2e6);
      sum += size;
      text += `,"${amp(f)}*${size}*${time()}"`;
    }
    total += sum;
    const head = `"${amp(path[d])}*0*${time()}"`;
    lines[i] = `D.p([${head}${files.length ? text + ',' + sum : ',0'},"${kids[d].map((k) => index[k]).join('*')}"])`;
  }
  return { lines, total };
}

function descendants(pid) {
  const kids = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  const out = [], todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    for (const k of kids.get(p) || []) { out.push(k); todo.push(k); }
  }
  return out;
}
function rendererMemory(browserPid) {
  let pss = 0, rss = 0;
  for (const pid of descendants(browserPid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const roll = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+)/m.exec(roll)[1]) * 1024;
      rss += Number(/^Rss:\s+(\d+)/m.exec(roll)[1]) * 1024;
    } catch { /* gone */ }
  }
  return { pss, rss };
}

// CPU time (user + system) of the renderer processes, in ms: a figure that
// the other work on a shared machine disturbs less than wall time.
function rendererCpu(browserPid) {
  let ticks = 0;
  for (const pid of descendants(browserPid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* gone */ }
  }
  return ticks * 10;
}
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

const mb = (n) => (n / 1048576).toFixed(0) + ' MB';
const ms = (n) => n.toFixed(0) + ' ms';

async function main() {
  const t0 = Date.now();
  const { lines, total } = generate();
  const template = readFileSync(TEMPLATE, 'utf8').replace(/^\uFEFF/, '');
  const page = fillTemplate(template, {
    app: 'Ostrivel', ver: '1.0', date: '2024/5/1', time: '12:00:00', link: 'https://forum.example.org/ostrivel',
    title: 'Benchmark 快照', linkFiles: 'false', protocol: '', linkRoot: '', root: 'D:/Bench',
    numFiles: FILES, numDirs: DIRS, totSize: total, dirData: joinLines(lines),
  });
  const outDir = join(here, 'out');
  mkdirSync(outDir, { recursive: true });
  const file = join(outDir, 'page_bench.html');
  writeFileSync(file, '\uFEFF' + page, 'utf8');
  console.log(`page: ${FILES.toLocaleString('en')} files in ${DIRS.toLocaleString('en')} folders, `
    + `${mb(statSync(file).size)} on disk (generated in ${((Date.now() - t0) / 1000).toFixed(1)} s)`);

  const server = await chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const browser = await chromium.connect(server.wsEndpoint());
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'zh-CN' });
    const tab = await context.newPage();
    const errors = [];
    tab.on('pageerror', (e) => errors.push(e.message));
    tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    const runs = [];
    const pid = server.process().pid;
    for (let run = 0; run < RUNS; run++) {
      await tab.goto('about:blank');
      const cpu0 = rendererCpu(pid), load0 = load();
      await tab.goto(pathToFileURL(file).href, { timeout: 120000, waitUntil: 'commit' });
      await tab.waitForFunction(() => window.ostrivelTimings && window.ostrivelTimings.painted, null, { timeout: 120000, polling: 50 });
      const cpu = rendererCpu(pid) - cpu0;
      runs.push(await tab.evaluate(() => ({
        ...window.ostrivelTimings, dcl: performance.getEntriesByType('navigation')[0].domContentLoadedEventStart,
      })));
      runs[runs.length - 1].cpu = cpu;
      runs[runs.length - 1].load = load0;
    }
    for (const r of runs) {
      console.log(`  load: first view ${ms(r.ready)} [HTML parsed ${ms(r.dcl)}, records parsed ${ms(r.parse)}, `
        + `first view built ${ms(r.firstView - r.parse)}, first frame done ${ms(r.painted)}], renderer CPU ~${r.cpu} ms, `
        + `machine load ${r.load}`);
    }
    const best = runs.slice().sort((a, b) => a.ready - b.ready);
    console.log(`first view from navigation start: best ${ms(best[0].ready)}, median ${ms(best[best.length >> 1].ready)}; target 2000 ms`);

    // A search keystroke: from the input event to the results drawn and the next frame.
    const keystroke = (q) => tab.evaluate((q) => new Promise((resolve) => {
      const box = document.getElementById('q');
      const t = performance.now();
      box.value = q;
      box.dispatchEvent(new Event('input', { bubbles: true }));
      setTimeout(() => requestAnimationFrame(() => resolve({
        ms: performance.now() - t, info: document.getElementById('qinfo').textContent,
      })), 0);
    }), q);
    // Typed as the page appears: the keystroke lands in the first frame after
    // the first view, whatever the page is still doing then.
    const first = await keystroke('r');
    console.log(`first keystroke right after load ("r"): ${ms(first.ms)} ${first.info}`);
    const ready = await tab.evaluate(() => new Promise((resolve) => {
      const wait = () => (window.ostrivelTimings.indexReady ? resolve(window.ostrivelTimings) : setTimeout(wait, 20));
      setTimeout(wait, 0);
      setTimeout(() => resolve(window.ostrivelTimings), 20000);
    }));
    if (ready.indexReady) {
      console.log(`search index ready ${ms(ready.indexReady)} from navigation start, ${ms(ready.indexReady - ready.painted)} after the first frame `
        + `(built in ${ms(ready.indexBuild)})`);
      const orders = await tab.evaluate(() => new Promise((resolve) => {
        const wait = () => (window.ostrivelTimings.ordersReady ? resolve(window.ostrivelTimings) : setTimeout(wait, 50));
        wait();
        setTimeout(() => resolve(window.ostrivelTimings), 120000);
      }));
      if (orders.ordersReady) {
        console.log(`orders for sorting ready ${ms(orders.ordersReady)} from navigation start (size ${ms(orders.order_size)}, `
          + `name ${ms(orders.order_name)}, time ${ms(orders.order_time)}, folder ${ms(orders.order_folder)})`);
      }
    } else {
      console.log('search index ready: not reported by this page (built on the first keystroke)');
    }
    for (const q of ['re', 'rep', 'repo', 'report', 'report_1', '报', '报告', 'zzzz', '*.jpg', 'photo_1?.png', '*', 'q3*', 'report jpg', '7/report', '/report', 'STRASSE']) {
      const times = [];
      let info = '';
      for (let k = 0; k < 3; k++) { await keystroke(''); const x = await keystroke(q); times.push(x.ms); info = x.info; }
      times.sort((a, b) => a - b);
      console.log(`  keystroke ${JSON.stringify(q).padEnd(14)} ${ms(times[1]).padStart(7)}  ${info}`);
    }
    await keystroke('');

    // Every name as results, sorted by each column: from the click to the next frame.
    const timedSort = (col) => tab.evaluate((col) => new Promise((resolve) => {
      const t = performance.now();
      document.querySelectorAll('#thead button')[col].click();
      requestAnimationFrame(() => resolve({ ms: performance.now() - t,
        label: document.querySelectorAll('#thead button')[col].textContent }));
    }), col);
    const all = await keystroke('*');
    console.log(`all results ("*"): ${ms(all.ms)} ${all.info}`);
    for (const col of [2, 2, 0, 0, 3, 1]) {
      const r = await timedSort(col);
      console.log(`  sort all results by ${r.label}: ${ms(r.ms)}`);
    }
    await keystroke('');

    // Opening the big folder and sorting it.
    const timed = (fn) => tab.evaluate(`new Promise((resolve) => { const t = performance.now(); (${fn})();
      requestAnimationFrame(() => resolve(performance.now() - t)); })`);
    // The folder with 20,000 files is the eighth of the generated ones.
    const bigPath = await tab.evaluate(() => [...document.querySelectorAll('#tree .vrow')]
      .map((r) => r.querySelector('.nm').textContent).find((n) => / 7$/.test(n)));
    const nav = await timed(`() => { location.hash = '#/' + encodeURIComponent(${JSON.stringify(bigPath || '')}); }`);
    const open = await tab.evaluate(() => document.querySelector('#crumbs .here').textContent);
    const items = await tab.evaluate(() => document.querySelector('#summary').textContent);
    console.log(`open a folder by its hash ("${open}"): ${ms(nav)}  ${items}`);
    for (const col of [1, 2, 0, 3]) {
      const label = await tab.evaluate((c) => document.querySelectorAll('#thead button')[c].textContent, col);
      const t = await timed(`() => document.querySelectorAll('#thead button')[${col}].click()`);
      console.log(`  sort by ${label}: ${ms(t)}`);
    }
    const expandAll = await timed(`() => { const tree = document.getElementById('tree'); tree.focus();
      for (let i = 0; i < 200; i++) tree.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true })); }`);
    console.log(`200 arrow-down steps through the tree (each opens a folder): ${ms(expandAll)} (${ms(expandAll / 200)} each)`);

    const cdp = await context.newCDPSession(tab);
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Performance.enable');
    const heap = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const mem = rendererMemory(server.process().pid);
    console.log(`memory of the tab: renderer PSS ${mb(mem.pss)}, RSS ${mb(mem.rss)}, JS heap used ${mb(heap.JSHeapUsedSize)} `
      + `of ${mb(heap.JSHeapTotalSize)}; DOM nodes ${heap.Nodes}; target 1024 MB`);
    if (errors.length) console.log('page errors:', errors);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
