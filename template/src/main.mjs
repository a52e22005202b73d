// Start-up: takes the data block's text as the HTML parser reads it, parses
// the records and shows the page, or a notice when there is nothing to show;
// the text then goes back into the document for a saved copy.
import { T, LANG } from './i18n.mjs';
import { $, el } from './dom.mjs';
import { readBlock } from './block.mjs';
import { startUi } from './views.mjs';
import { setupLayout } from './layout.mjs';
import { keepBlock, cutToLength, clearDrawn } from './saved.mjs';
import { setupCompare } from './compare.mjs';
import { setupDrop } from './drop.mjs';
import { setupLinks } from './clip.mjs';
import { setupCatalogue } from './catalogue.mjs';
import { X } from './texts.mjs';

document.documentElement.lang = LANG;

// The parser appends the data block to one text node. Left alone, that node
// grows by copying and a block of tens of megabytes takes seconds; taking its
// text out whenever the parser pauses keeps it small and the parse linear.
let chunks = [];
function drain() {
  const block = document.getElementById('ostrivel-data');
  if (!block) return;
  for (let n = block.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 3 && n.data) { chunks.push(n.data); n.data = ''; }
  }
}
const drainer = window.MutationObserver ? new MutationObserver(drain) : null;
if (drainer) drainer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });

function notice(title, text) {
  const box = el('main', 'notice');
  box.appendChild(el('h1', 'brand', 'Ostrivel'));
  box.appendChild(el('h2', '', title));
  box.appendChild(el('p', '', text));
  document.body.appendChild(box);
  window.ostrivelTimings = { ready: performance.now(), notice: true };
}

function start() {
  if (drainer) { drainer.takeRecords(); drainer.disconnect(); }
  drain();
  const block = $('ostrivel-data');
  if (block) chunks = cutToLength(block, chunks);
  clearDrawn();
  const t0 = performance.now();
  const data = readBlock(chunks, true);
  if (block) keepBlock(block, chunks);
  chunks = null;
  $('loading').hidden = true;
  if (!data) return notice(T.broken, T.brokenText);
  if (data.template) return notice(T.template, T.templateText);
  const t1 = performance.now();
  setupLayout();
  const ui = startUi(data.model, data.meta);
  const compare = setupCompare(ui);
  setupLinks(ui);
  const catalogue = setupCatalogue(ui);
  setupDrop([
    { id: 'dropcmp', text: X.dropCompare, take: (files) => compare.load(files[0]) },
    { id: 'dropcat', text: X.dropCatalogue, take: (files) => catalogue.add(files) },
  ]);
  const timings = window.ostrivelTimings = { parse: t1 - t0, firstView: performance.now() - t0, ready: performance.now() };
  requestAnimationFrame(function () { setTimeout(function () { timings.painted = performance.now(); }, 0); });
  // The search index waits until the first view is on the screen.
  requestAnimationFrame(function () { setTimeout(ui.buildSearchIndex, 50); });
}

$('loading').textContent = T.loading;
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
