// A catalogue of several snapshot pages, opened or dropped: the search box
// then searches all of them and this page together, each result under its own
// snapshot and root, so that a folder of snapshots of drives that are not
// plugged in can be searched from one page.
import { fmtInt, fmtSize, fmtBytes } from './i18n.mjs';
import { X } from './texts.mjs';
import { $, el } from './dom.mjs';
import { visibleName } from './names.mjs';
import { fileName, itemName, itemSize, itemTime, itemFolder } from './model.mjs';
import { SearchIndex } from './search.mjs';
import { csvField, csvFileName } from './export.mjs';
import { readPageFile } from './load.mjs';
import { fullPath } from './compare.mjs';
import { showView, hideView, shownView, notify } from './xview.mjs';

export function setupCatalogue(ui) {
  const m = ui.model;
  const self = { title: ui.meta.title || m.dirPath[0], model: m, self: true };
  let pages = [self];

  $('catlabel').textContent = X.catalogue;
  $('catbtn').title = X.catalogueTip;
  $('catbtn').addEventListener('click', function () { $('catfile').value = ''; $('catfile').click(); });
  $('catfile').addEventListener('change', function () { if (this.files.length) add(Array.prototype.slice.call(this.files)); });
  ui.onView(function (view) {
    if (pages.length < 2) return;
    if (view === 'results') showResults(); else if (shownView() && shownView().owner === 'catalogue') hideView();
  });

  function add(files) {
    notify(X.loadingPage, true);
    Promise.all(files.map(readPageFile)).then(function (read) {
      const bad = [];
      read.forEach(function (p) {
        if (p.error) { bad.push(X[p.error] + ': ' + p.name); return; }
        pages.push({ title: p.meta.title || p.model.dirPath[0], model: p.model, index: new SearchIndex(p.model), file: p.name });
      });
      notify(bad.join('\n'), bad.length > 0);
      drawBar();
      const s = ui.state();
      if (s.showingResults) showResults();
    });
  }
  function remove(k) {
    pages.splice(k, 1);
    drawBar();
    const s = ui.state();
    if (pages.length < 2) { if (shownView() && shownView().owner === 'catalogue') hideView(); if (s.showingResults) ui.setQuery(s.query); }
    else if (s.showingResults) showResults();
  }

  function drawBar() {
    const bar = $('catbar');
    bar.hidden = pages.length < 2;
    bar.textContent = '';
    if (bar.hidden) return;
    const head = el('span', 'chip');
    head.appendChild(el('span', 'lbl', X.catTitle));
    head.appendChild(el('b', 'num', X.catPages(fmtInt(pages.length), pages.length)));
    bar.appendChild(head);
    pages.forEach(function (p, k) {
      const chip = el('span', 'chip pg');
      chip.appendChild(el('b', '', p.title + (p.self ? ' ' + X.thisPage : '')));
      chip.title = visibleName(p.model.dirPath[0]) + (p.file ? ' \u00b7 ' + p.file : '');
      if (!p.self) {
        const x = el('button', '', '\u00d7');
        x.type = 'button';
        x.title = X.catRemove;
        x.addEventListener('click', function () { remove(k); });
        chip.appendChild(x);
      }
      bar.appendChild(chip);
    });
    if (!ui.state().showingResults) bar.appendChild(el('span', 'lbl', X.catHint));
    const close = el('button', 'btn back', X.catClose);
    close.type = 'button'; close.id = 'catclose';
    close.addEventListener('click', function () { while (pages.length > 1) pages.pop(); remove(1); });
    bar.appendChild(close);
  }

  // The results of every page, each page's own first: page number and item code.
  function showResults() {
    const s = ui.state(), q = s.query;
    const pageOf = [], codes = [];
    pages.forEach(function (p, k) {
      const found = p.self ? s.results : p.index.run(q);
      for (let i = 0; i < found.length; i++) { pageOf.push(k); codes.push(found[i]); }
    });
    const shown = pages.slice();
    drawBar();
    // Beside this page's count, the catalogue's.
    const info = $('qinfo'), old = info.querySelector('.catn');
    if (old) old.remove();
    info.appendChild(el('span', 'catn', ' \u00b7 ' + X.inCatalogue(fmtInt(codes.length), codes.length)));
    const folderPath = function (i) { const x = shown[pageOf[i]].model; return x.dirPath[itemFolder(x, codes[i])]; };
    const nameOf = function (i) { return itemName(shown[pageOf[i]].model, codes[i]); };
    showView({
      owner: 'catalogue',
      cols: [{ label: X.page }, { label: X.name }, { label: X.folder }, { label: X.size, r: 1 }, { label: X.modified }],
      widths: 'minmax(110px, .6fr) minmax(160px, 1fr) minmax(120px, 1fr) 92px 150px',
      count: codes.length,
      empty: X.catNone,
      cell: function (i, k) {
        const p = shown[pageOf[i]], x = p.model, c = codes[i];
        switch (k) {
          case 0: return { t: p.title, c: 'm', title: visibleName(x.dirPath[0]) };
          case 1: return { t: itemName(x, c), ico: c < 0 ? 'folder' : 'file' };
          case 2: return { t: c < 0 && ~c === 0 ? '' : folderPath(i), c: 'm' };
          case 3: { const v = itemSize(x, c); return { t: fmtSize(v), c: 'r num', title: fmtBytes(v) }; }
          default: return { t: itemTime(x, c), c: 'm num' };
        }
      },
      open: function (i) {
        if (!shown[pageOf[i]].self) return;
        const c = codes[i];
        if (c < 0) ui.navigate(~c, 'push'); else ui.navigate(m.fileDir[c], 'push', c);
      },
      path: function (i) {
        const c = codes[i], x = shown[pageOf[i]].model;
        return c < 0 ? fullPath(x.dirPath[~c], null) : fullPath(folderPath(i), fileName(x, c));
      },
      csv: function () {
        const rows = [X.csvCatHead.map(csvField).join(',')];
        for (let i = 0; i < codes.length; i++) {
          const p = shown[pageOf[i]], x = p.model, c = codes[i];
          rows.push([p.title, x.dirPath[0], c < 0 ? X.typeFolder : X.typeFile, itemName(x, c), folderPath(i), itemSize(x, c), itemTime(x, c)]
            .map(csvField).join(','));
        }
        return { name: csvFileName(X.csvCatalogue + q), text: '\ufeff' + rows.join('\r\n') + '\r\n' };
      },
    });
  }

  return { add: add };
}
