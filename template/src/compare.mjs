// Comparing with an earlier snapshot of the same tree: the user opens or drops
// its page; the tree and the listing then show each folder's and file's change
// in size, and "only changes" lists what is new, removed, grown and shrunk
// under the current folder.
import { fmtInt, fmtSize, fmtBytes } from './i18n.mjs';
import { X } from './texts.mjs';
import { $, el, setText } from './dom.mjs';
import { visibleName } from './names.mjs';
import { fileName, itemName } from './model.mjs';
import { csvField, csvFileName, download } from './export.mjs';
import { readPageFile } from './load.mjs';
import { diffModels, changesUnder, changeOf, sizeBefore, SAME, ADDED, REMOVED, GREW, SHRANK } from './diff.mjs';
import { setMarker } from './marks.mjs';
import { showView, hideView, shownView, notify } from './xview.mjs';

const KIND_CLASS = ['', 'add', 'rem', 'up', 'down'];
const KIND_TEXT = function (k) { return [X.change, X.added, X.removed, X.grew, X.shrank][k]; };

export function fmtDelta(v) { return (v > 0 ? '+' : v < 0 ? '\u2212' : '\u00b1') + fmtSize(Math.abs(v)); }

// ui: what the page's views hand out (model, navigate, state, redraw, onView).
export function setupCompare(ui) {
  const m = ui.model;
  let diff = null, only = false, changes = null, otherMeta = null;

  $('cmplabel').textContent = X.compare;
  $('cmpbtn').title = X.compareTip;
  $('cmpbtn').addEventListener('click', function () { $('cmpfile').value = ''; $('cmpfile').click(); });
  $('cmpfile').addEventListener('change', function () { if (this.files.length) load(this.files[0]); });
  ui.onView(function (view) {
    if (!diff) return;
    drawHere();
    if (view === 'listing' && only) showChanges(); else if (shownView() && shownView().owner === 'compare') hideView();
  });

  function load(file) {
    notify(X.loadingPage, true);
    const t0 = performance.now();
    readPageFile(file).then(function (page) {
      if (page.error) { notify(X[page.error] + ': ' + page.name); return; }
      const read = performance.now() - t0;
      start(page);
      window.ostrivelCompare.read = read;
      notify('');
    });
  }

  function start(page) {
    const t0 = performance.now();
    diff = diffModels(m, page.model);
    otherMeta = page.meta;
    window.ostrivelCompare = { diff: performance.now() - t0 };
    setMarker(mark);
    $('table').classList.add('cmp');
    drawBar();
    ui.redraw();
    if (only) showChanges();
  }
  function stop() {
    diff = null; changes = null; only = false;
    setMarker(null);
    $('table').classList.remove('cmp');
    $('cmpbar').hidden = true;
    if (shownView() && shownView().owner === 'compare') hideView();
    ui.redraw();
  }

  function mark(cell, code) {
    const k = changeOf(diff, code);
    if (k === SAME) return;
    const delta = (code < 0 ? m.totSize[~code] : m.fileSize[code]) - sizeBefore(diff, code);
    const s = el('span', 'dl ' + KIND_CLASS[k], k === ADDED ? X.added : fmtDelta(delta));
    cell.appendChild(s);
    cell.title = (cell.title ? cell.title + ' \u00b7 ' : '') + KIND_TEXT(k) + (k === ADDED ? '' : ' ' + fmtDelta(delta) + ' (' + X.before + ' ' + fmtBytes(sizeBefore(diff, code)) + ')');
  }

  function drawBar() {
    const bar = $('cmpbar'), o = diff.o;
    bar.hidden = false;
    bar.textContent = '';
    const what = el('span', 'chip');
    what.appendChild(el('span', 'lbl', X.comparedWith));
    what.appendChild(el('b', '', otherMeta.title || o.dirPath[0]));
    what.appendChild(el('span', 'lbl', X.generatedAt + ' ' + otherMeta.date + ' ' + otherMeta.time));
    what.title = visibleName(o.dirPath[0]);
    bar.appendChild(what);
    // Counts over the whole tree: files, then folders.
    const count = [0, 0, 0, 0, 0], dcount = [0, 0, 0, 0, 0];
    let f, d;
    for (f = 0; f < m.nf; f++) count[diff.fileChange[f]]++;
    for (f = 0; f < o.nf; f++) if (!diff.fileHit[f]) count[REMOVED]++;
    for (d = 1; d < m.nd; d++) dcount[diff.dirChange[d]]++;
    for (d = 1; d < o.nd; d++) if (!diff.dirHit[d]) dcount[REMOVED]++;
    const part = function (label, c) {
      const s = el('span', 'chip');
      s.appendChild(el('span', 'lbl', label));
      s.appendChild(el('b', 'num', X.summary(fmtInt(c[ADDED]), fmtInt(c[REMOVED]), fmtInt(c[GREW]), fmtInt(c[SHRANK]))));
      bar.appendChild(s);
    };
    part(X.typeFile, count);
    part(X.typeFolder, dcount);
    const total = el('span', 'chip');
    total.appendChild(el('span', 'lbl', X.size));
    total.appendChild(el('b', 'num dl ' + KIND_CLASS[diff.dirChange[0]], fmtDelta(m.totSize[0] - o.totSize[0])));
    total.title = fmtBytes(o.totSize[0]) + ' \u2192 ' + fmtBytes(m.totSize[0]);
    bar.appendChild(total);
    // Nothing but the roots in common: most likely the page of another tree.
    let shared = 0;
    for (d = 1; d < m.nd && !shared; d++) if (diff.dirOld[d] >= 0) shared = 1;
    for (f = 0; f < m.nf && !shared; f++) if (diff.fileOld[f] >= 0) shared = 1;
    if (!shared && (m.nf + m.nd > 1) && (o.nf + o.nd > 1)) bar.appendChild(el('span', 'chip warn', X.otherTree));
    const here = el('span', 'chip');
    here.id = 'cmphere';
    bar.appendChild(here);
    drawHere();
    const label = el('label', 'toggle');
    const box = el('input');
    box.type = 'checkbox'; box.id = 'cmponly'; box.checked = only;
    box.addEventListener('change', function () {
      only = box.checked;
      if (only) showChanges(); else { hideView(); ui.redraw(); }
    });
    label.appendChild(box);
    label.appendChild(document.createTextNode(X.onlyChanges));
    bar.appendChild(label);
    const close = el('button', 'btn back', X.closeCompare);
    close.type = 'button'; close.id = 'cmpclose';
    close.addEventListener('click', stop);
    bar.appendChild(close);
  }

  // The changes under the folder shown, removed items included.
  function drawHere() {
    const box = $('cmphere'), n = diff.under[ui.state().cur];
    if (!box) return;
    box.textContent = '';
    box.appendChild(el('span', 'lbl', X.here));
    box.appendChild(el('b', 'num', X.nChanges(fmtInt(n), n)));
  }

  function folderOf(side, code) {
    const x = side ? diff.o : m;
    return code < 0 ? Math.max(x.parent[~code], 0) : x.fileDir[code];
  }
  function nameOf(side, code) {
    const x = side ? diff.o : m;
    return code < 0 ? x.dirName[~code] : fileName(x, code);
  }
  function kindOf(i) { return changes.side[i] ? REMOVED : changeOf(diff, changes.code[i]); }
  function before(i) { const c = changes.code[i]; return changes.side[i] ? (c < 0 ? diff.o.totSize[~c] : diff.o.fileSize[c]) : sizeBefore(diff, c); }
  function after(i) { const c = changes.code[i]; return changes.side[i] ? 0 : c < 0 ? m.totSize[~c] : m.fileSize[c]; }

  function showChanges() {
    const cur = ui.state().cur;
    changes = changesUnder(diff, cur);
    const sizeCell = function (v, shown) { return shown ? { t: fmtSize(v), c: 'r num', title: fmtBytes(v) } : { t: '', c: 'r' }; };
    showView({
      owner: 'compare',
      cols: [{ label: X.change }, { label: X.name }, { label: X.folder }, { label: X.before, r: 1 }, { label: X.after, r: 1 }, { label: X.delta, r: 1 }],
      widths: '84px minmax(160px, 1fr) minmax(120px, 1fr) 92px 92px 100px',
      count: changes.length,
      empty: X.noChanges,
      cell: function (i, k) {
        const side = changes.side[i], code = changes.code[i], kind = kindOf(i);
        switch (k) {
          case 0: return { t: KIND_TEXT(kind), c: 'kind ' + KIND_CLASS[kind] };
          case 1: return { t: nameOf(side, code), ico: code < 0 ? 'folder' : 'file' };
          case 2: { const x = side ? diff.o : m; return { t: x.dirPath[folderOf(side, code)], c: 'm' }; }
          case 3: return sizeCell(before(i), kind !== ADDED);
          case 4: return sizeCell(after(i), kind !== REMOVED);
          default: return { t: fmtDelta(changes.delta[i]), c: 'r num dl ' + KIND_CLASS[kind], title: fmtBytes(changes.delta[i]) };
        }
      },
      open: function (i) {
        const side = changes.side[i], code = changes.code[i];
        if (side) { ui.navigate(diff.dirNew[folderOf(1, code)], 'push'); return; }
        if (code < 0) { ui.navigate(~code, 'push'); return; }
        only = false;
        $('cmponly').checked = false;
        hideView();
        ui.navigate(m.fileDir[code], 'push', code);
      },
      path: function (i) {
        const side = changes.side[i], code = changes.code[i], x = side ? diff.o : m;
        return fullPath(x.dirPath[folderOf(side, code)], nameOf(side, code));
      },
      csv: function () {
        const rows = [X.csvHead.map(csvField).join(',')];
        for (let i = 0; i < changes.length; i++) {
          const side = changes.side[i], code = changes.code[i], x = side ? diff.o : m, kind = kindOf(i);
          rows.push([KIND_TEXT(kind), code < 0 ? X.typeFolder : X.typeFile, nameOf(side, code), x.dirPath[folderOf(side, code)],
            kind === ADDED ? '' : before(i), kind === REMOVED ? '' : after(i), changes.delta[i]].map(csvField).join(','));
        }
        const base = X.csvChanges + (cur === 0 ? (m.dirName[0] || 'root') : m.dirName[cur]);
        return { name: csvFileName(base), text: '\ufeff' + rows.join('\r\n') + '\r\n' };
      },
    });
  }

  return { load: load, active: function () { return diff !== null; } };
}

// A folder path and a name joined as the platform writes paths: with "\" when
// the path starts with a drive ("C:/") or a server ("//host"), else with "/".
export function fullPath(folder, name) {
  const p = folder + (name === null ? '' : (folder.endsWith('/') ? '' : '/') + name);
  return /^([A-Za-z]:\/|\/\/[^/])/.test(p) ? p.replace(/\//g, '\\') : p;
}
