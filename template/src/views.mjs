// The page around the data: header, folder tree, breadcrumb, summary, the
// listing and the search results, the hash in the address, keys and mouse.
import { T, LANG, fmtInt, fmtSize, fmtBytes } from './i18n.mjs';
import { $, el, setText } from './dom.mjs';
import { visibleName } from './names.mjs';
import { VList } from './vlist.mjs';
import { fileName, itemName, itemSize, itemTime, itemFolder, listingItems, relPath, folderAt, sortItems, hasChildren } from './model.mjs';
import { SearchIndex } from './search.mjs';
import { csvText, csvFileName, download } from './export.mjs';
import { Treemap, TM_VARS } from './treemap.mjs';
import { exactSize, shareOf } from './exact.mjs';
import { damageReport, showDamage, showLinkProblem, TIME_NOTE } from './damage.mjs';
import { A } from './a11y.mjs';
import { setupPrint } from './print.mjs';
import { FolderTree, rootLabel } from './tree.mjs';
import { markSize } from './marks.mjs';
import { Questions } from './questions.mjs';

const LIST_ROW_HEIGHT = 30;
const LISTING_COLS = [
  { key: 'name', label: 'name' }, { key: 'size', label: 'size', r: 1 }, { key: 'time', label: 'modified' },
  { key: 'files', label: 'files', r: 1 }, { key: 'share', label: 'share' }
];
const RESULT_COLS = [
  { key: 'name', label: 'name' }, { key: 'folder', label: 'folder' }, { key: 'size', label: 'size', r: 1 },
  { key: 'time', label: 'modified' }
];
const SORT_ARROW = '<svg viewBox="0 0 10 10" width="9" height="9"><path d="M5 2v6M2.5 4.5 5 2l2.5 2.5" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>';

// The folder a hash such as "#/a/b" or "#/a/b?..." names: -1 when there is no hash or it
// leads nowhere, 0 for "#/".
export function folderFromHash(m, h) {
  const q = h.indexOf('?'); // what follows "?" names an item or a search in the folder
  if (q >= 0) h = q < 2 ? '#/' : h.slice(0, q);
  if (h.length < 2) return -1;
  const parts = h.replace(/^#\/?/, '').split('/');
  if (parts.length === 1 && parts[0] === '') return 0;
  const names = [];
  for (let i = 0; i < parts.length; i++) {
    try { names.push(decodeURIComponent(parts[i])); } catch (e) { return -1; }
  }
  return folderAt(m, names);
}
export function hashOf(m, d) { return '#/' + relPath(m, d).map(encodeURIComponent).join('/'); }

// Shows the model m with the fixed values of the data block (meta) and draws
// the first view. The search index is built on first use, or when the caller
// asks for it.
export function startUi(m, meta) {
  const collator = new Intl.Collator(LANG, { sensitivity: 'base', numeric: true });
  const search = new SearchIndex(m);
  const linkFiles = meta.linkfiles === 'true';
  // What the listing shows: the folder cur, or the results of query.
  let cur = 0, curItems = new Int32Array(0), selected = null;
  const sortKey = { listing: 'name', results: '' }, sortDesc = { listing: false, results: false };
  let showingResults = false, results = new Int32Array(0), query = '';
  let treemap = null, searchQueued = false, forceQueued = false;
  const viewHooks = []; // told which view is shown: 'listing' or 'results'

  drawHeader();
  // The largest items, the filters and the totals; largest asks for the view
  // by size, largest first.
  const ask = new Questions(m, search, collator.compare, () => cur, function (largest) {
    if (largest) { sortKey.results = 'size'; sortDesc.results = true; }
    onQuery(true);
  });
  const tree = new FolderTree(m, () => cur);
  const list = new VList($('list'), LIST_ROW_HEIGHT, makeListRow, fillListRow);
  const printChanged = setupPrint(printView);
  bindEvents();
  showDamage(damageReport(m, meta));
  const target = folderFromHash(m, location.hash), asked = location.hash;
  navigate(target < 0 ? 0 : target, target < 0 && asked.length > 1 ? 'replace' : 'none');
  if (target < 0 && asked.length > 1) showLinkProblem(asked);
  const resized = new ResizeObserver(function () { tree.width = tree.host.clientWidth; tree.draw(); list.draw(); syncHeader(); });
  // The panes too: on a phone they take turns and come back from no size.
  for (const id of ['main', 'tree', 'list']) resized.observe($(id));
  treemap = new Treemap(m, {
    current: () => cur,
    open: (d, select) => navigate(d, 'push', select),
    select: (code) => {
      selected = code;
      const at = curItems.indexOf(code);
      if (at >= 0) { list.active = at; list.scrollTo(at, true); }
      list.draw();
    },
  });
  $('tmtoggle').addEventListener('click', function () {
    $('tmpanel').classList.toggle('closed');
    $('tmtoggle').setAttribute('aria-expanded', $('tmpanel').classList.contains('closed') ? 'false' : 'true');
    list.draw();
    treemap.draw();
  });
  treemap.draw();
  return {
    buildSearchIndex: function () {
      search.build();
      ask.prepare();
    },
    model: m, meta: meta, navigate: navigate,
    state: () => ({ cur: cur, selected: selectedCode(), showingResults: showingResults, query: query, results: results }),
    redraw: () => { tree.draw(); list.draw(); },
    onView: (f) => { viewHooks.push(f); },
    setQuery: (q) => { $('q').value = q; onQuery(); },
  };

  function drawHeader() {
    $('app').hidden = false;
    // The root as the run walked it, from its own record: the root filled in
    // for the block's root line has had its placeholders replaced.
    const root = m.dirPath[0];
    const title = meta.title || root || 'Ostrivel';
    document.title = title;
    setText($('title'), title);
    $('title').title = visibleName(title);
    setText($('root'), root);
    $('root').title = visibleName(root);
    const stats = $('stats');
    const chip = function (label, value, tip) {
      const c = el('span', 'chip');
      c.appendChild(document.createTextNode(label));
      c.appendChild(el('b', 'num', value));
      if (tip) c.title = tip;
      stats.appendChild(c);
    };
    const num = function (s, fallback) { return /^-?\d+$/.test(s) ? +s : fallback; };
    chip(T.chipFiles, fmtInt(num(meta.files, m.nf)));
    chip(T.chipFolders, fmtInt(num(meta.dirs, m.nd)));
    const total = num(meta.size, m.totSize[0]);
    chip(T.chipSize, fmtSize(total), fmtBytes(total));
    const link = $('applink');
    link.textContent = (meta.app + ' ' + meta.ver).trim();
    if (/^https?:\/\//i.test(meta.link)) link.href = meta.link; else link.removeAttribute('target');
    $('when').textContent = T.generated + ' ' + meta.date + ' ' + meta.time;
    $('tz').textContent = TIME_NOTE;

    $('treehead').textContent = T.folders;
    $('tree').setAttribute('aria-label', T.tree);
    $('q').placeholder = T.search;
    $('q').title = T.matchHint;
    $('q').setAttribute('aria-label', T.search);
    $('qclear').title = T.clear;
    $('qclear').setAttribute('aria-label', T.clear);
    $('toolbar').setAttribute('aria-label', A.toolbar);
    $('tmlist').setAttribute('aria-label', A.tmList);
    $('damage').setAttribute('aria-label', A.damageRegion);
    $('csvlabel').textContent = T.csv;
    $('tmtitle').textContent = T.treemap;
    $('tmtoggle').title = T.collapse;
    $('tmtoggle').setAttribute('aria-label', T.collapse);
    $('tmtoggle').setAttribute('aria-expanded', $('tmpanel').classList.contains('closed') ? 'false' : 'true');
    const legend = $('legend');
    TM_VARS.forEach(function (v, k) {
      const s = el('span');
      const sw = el('i');
      sw.style.background = 'var(' + v + ')';
      s.appendChild(sw);
      s.appendChild(document.createTextNode(T.kinds[k]));
      legend.appendChild(s);
    });
  }

  // ------------------------------------------------------------ navigation

  // history: 'push' adds an entry, 'replace' rewrites the current one, 'none' leaves it.
  function navigate(d, history, select) {
    cur = d;
    showingResults = false;
    showLinkProblem(null);
    selected = select === undefined ? null : select;
    tree.reveal(d);
    tree.draw();
    drawCrumbs();
    drawSummary();
    showListing();
    ask.folderChanged();
    if (treemap) treemap.draw();
    const h = hashOf(m, d);
    if (history !== 'none' && location.hash !== h && !(d === 0 && location.hash === '')) {
      if (history === 'push') location.hash = h; else location.replace(h);
    }
  }
  function drawCrumbs() {
    const box = $('crumbs');
    box.textContent = '';
    const chain = [];
    for (let d = cur; d >= 0; d = m.parent[d]) chain.push(d);
    chain.reverse().forEach(function (d, k) {
      if (k) box.appendChild(el('span', 'sep'));
      const b = el('button', k === chain.length - 1 ? 'here' : '');
      setText(b, d === 0 ? rootLabel(m) : m.dirName[d]);
      b.type = 'button';
      b.title = visibleName(m.dirPath[d]);
      b.addEventListener('click', function () { navigate(d, 'push'); });
      box.appendChild(b);
    });
    box.scrollLeft = box.scrollWidth;
  }
  function drawSummary() {
    const box = $('summary'), d = cur;
    box.textContent = '';
    if (showingResults) {
      if (query) {
        const what = el('span', 'chip');
        what.appendChild(el('span', 'lbl', T.searching));
        what.appendChild(el('b', '', query));
        box.appendChild(what);
      }
      ask.drawSummary(box);
      const close = el('button', 'btn back', T.closeSearch);
      close.type = 'button';
      close.addEventListener('click', function () { clearSearch(); });
      box.appendChild(close);
      return;
    }
    const part = function (label, value, tip) {
      const s = el('span', 'chip');
      s.appendChild(el('span', 'lbl', label));
      s.appendChild(el('b', 'num', value));
      if (tip) s.title = tip;
      box.appendChild(s);
    };
    const own = m.fileStart[d + 1] - m.fileStart[d];
    part(T.thisFolder, T.nFiles(fmtInt(own), own) + ' \u00b7 ' + fmtSize(m.dirOwn[d]), fmtBytes(m.dirOwn[d]));
    part(T.withSub, T.nFiles(fmtInt(m.totFiles[d]), m.totFiles[d]) + ' \u00b7 ' + T.nFolders(fmtInt(m.totDirs[d]), m.totDirs[d]) +
      ' \u00b7 ' + fmtSize(m.totSize[d]), fmtBytes(m.totSize[d]));
    part(T.modifiedAt, m.dirTime[d], TIME_NOTE);
    if (query && !showingResults) {
      const b = el('button', 'btn back', T.backToResults(fmtInt(results.length)));
      b.type = 'button';
      b.addEventListener('click', function () { showResults(); $('list').focus(); });
      box.appendChild(b);
    }
  }

  // ------------------------------------------------------------ the listing and the results

  function showListing() {
    showingResults = false;
    curItems = sortItems(m, listingItems(m, cur), sortKey.listing, sortDesc.listing, true, collator.compare);
    drawColumns(LISTING_COLS, 'listing');
    $('table').dataset.view = 'listing';
    list.host.setAttribute('aria-label', A.listing);
    list.host.setAttribute('aria-rowcount', curItems.length + 1);
    $('table').style.setProperty('--cols', 'minmax(160px, 1fr) var(--sizew, 92px) 150px 76px 110px');
    list.setCount(curItems.length);
    list.active = -1;
    if (selected !== null) {
      const at = curItems.indexOf(selected);
      if (at >= 0) { list.active = at; list.scrollTo(at, true); }
    } else {
      list.host.scrollTop = 0;
    }
    if (list.active < 0 && curItems.length) list.active = 0;
    $('empty').hidden = curItems.length > 0;
    $('empty').textContent = T.emptyFolder;
    list.draw();
    syncHeader();
    updateCsvTitle();
    printChanged();
    viewHooks.forEach((f) => f('listing'));
  }
  // Every row of the current view as text, for the printout.
  function printView() {
    const cols = showingResults ? RESULT_COLS : LISTING_COLS, total = m.totSize[cur];
    return {
      heads: cols.map((c) => T[c.label]), right: cols.map((c) => !!c.r), n: curItems.length,
      row: function (i) {
        const code = curItems[i], dir = code < 0, size = itemSize(m, code), time = itemTime(m, code);
        const name = visibleName(itemName(m, code));
        if (showingResults) return { dir: dir, cells: [name, visibleName(m.dirPath[itemFolder(m, code)]), fmtSize(size), time] };
        const pct = shareOf(size, total) * 100;
        return { dir: dir, cells: [name, fmtSize(size), time, dir ? fmtInt(m.totFiles[~code]) : '', total > 0 ? pct.toFixed(1) + '%' : ''] };
      }
    };
  }
  function showResults() {
    showingResults = true;
    // Unsorted, the results come folders first, each group in catalogue order.
    curItems = ask.sort(results, sortKey.results, sortDesc.results);
    drawColumns(RESULT_COLS, 'results');
    $('table').dataset.view = 'results';
    list.host.setAttribute('aria-label', A.results);
    list.host.setAttribute('aria-rowcount', curItems.length + 1);
    $('table').style.setProperty('--cols', 'minmax(160px, 1.1fr) minmax(120px, 1fr) var(--sizew, 92px) 150px');
    list.setCount(curItems.length);
    list.active = curItems.length ? 0 : -1;
    list.host.scrollTop = 0;
    $('empty').hidden = curItems.length > 0;
    $('empty').textContent = T.noMatch;
    list.draw();
    syncHeader();
    drawSummary();
    updateCsvTitle();
    printChanged();
    viewHooks.forEach((f) => f('results'));
  }
  function drawColumns(cols, view) {
    const head = $('thead');
    head.textContent = '';
    cols.forEach(function (col) {
      const th = el('div', 'th' + (col.r ? ' r' : ''));
      th.setAttribute('role', 'columnheader');
      th.dataset.key = col.key;
      const b = el('button', col.r ? 'r' : '');
      b.type = 'button';
      b.dataset.key = col.key;
      if (col.key === 'time') b.title = TIME_NOTE;
      const arrow = el('span', 'arr');
      arrow.innerHTML = SORT_ARROW; // fixed markup of our own
      const label = el('span', '', T[col.label]);
      if (col.r) { b.appendChild(arrow); b.appendChild(label); } else { b.appendChild(label); b.appendChild(arrow); }
      if (sortKey[view] === col.key) th.setAttribute('aria-sort', sortDesc[view] ? 'descending' : 'ascending');
      b.addEventListener('click', function () {
        const key = col.key;
        if (sortKey[view] === key) sortDesc[view] = !sortDesc[view];
        else { sortKey[view] = key; sortDesc[view] = key === 'size' || key === 'share' || key === 'files' || key === 'time'; }
        if (view === 'listing') { selected = selectedCode(); showListing(); }
        else showResults();
        const again = $('thead').querySelector('[data-key="' + key + '"] button');
        if (again) again.focus();
      });
      th.appendChild(b);
      head.appendChild(th);
    });
  }
  function selectedCode() { return list.active >= 0 && list.active < curItems.length ? curItems[list.active] : null; }
  function syncHeader() { $('thead').style.paddingRight = 14 + (list.host.offsetWidth - list.host.clientWidth) + 'px'; }

  function makeListRow() {
    const r = el('div', 'vrow');
    r.setAttribute('role', 'row');
    const name = el('div', 'cell namecell');
    name.appendChild(el('span', 'ico'));
    name.appendChild(el('span', 't'));
    r.appendChild(name);
    for (let k = 0; k < 4; k++) r.appendChild(el('div', 'cell'));
    for (let k = 0; k < 5; k++) r.childNodes[k].setAttribute('role', 'gridcell');
    return r;
  }
  function fileHref(code) {
    const parts = relPath(m, m.fileDir[code]);
    parts.push(fileName(m, code));
    return meta.protocol + meta.linkroot + parts.map(encodeURIComponent).join('/');
  }
  function setName(cell, code) {
    const icon = cell.firstChild, holder = cell.lastChild, dir = code < 0, name = itemName(m, code);
    icon.className = 'ico ' + (dir ? 'folder' : 'file');
    let inner = holder.firstChild;
    if (dir) {
      if (!inner || inner.nodeName !== 'SPAN') { holder.textContent = ''; inner = holder.appendChild(el('span', 'go')); }
      setText(inner, name);
    } else if (linkFiles) {
      if (!inner || inner.nodeName !== 'A') { holder.textContent = ''; inner = holder.appendChild(el('a')); inner.target = '_blank'; inner.rel = 'noopener noreferrer'; }
      setText(inner, name);
      inner.href = fileHref(code);
    } else {
      setText(holder, name);
    }
    holder.title = visibleName(name);
  }
  function fillListRow(r, i) {
    const code = curItems[i], c = r.childNodes, dir = code < 0;
    r.classList.toggle('sel', code === selected);
    r.setAttribute('aria-selected', code === selected ? 'true' : 'false');
    r.setAttribute('aria-rowindex', i + 2);
    setName(c[0], code);
    const size = itemSize(m, code), time = itemTime(m, code);
    if (showingResults) {
      const folder = m.dirPath[itemFolder(m, code)];
      c[1].className = 'cell m';
      setText(c[1], dir && ~code === 0 ? '' : folder);
      c[1].title = visibleName(folder);
      c[2].className = 'cell r num';
      c[2].textContent = fmtSize(size);
      c[2].title = T.bytes(fmtInt(exactSize(m, code)), size);
      markSize(c[2], code);
      c[3].className = 'cell m num';
      c[3].textContent = time;
      c[3].title = time === '-' ? T.timeUnknown : '';
      c[4].style.display = 'none';
      return;
    }
    c[4].style.display = '';
    c[1].className = 'cell r num';
    c[1].textContent = fmtSize(size);
    const bytes = T.bytes(fmtInt(exactSize(m, code)), size);
    c[1].title = dir ? T.subtreeSize + ' ' + bytes + ' \u00b7 ' + T.ownSize + ' ' + fmtBytes(m.dirOwn[~code]) : bytes;
    markSize(c[1], code);
    c[2].className = 'cell m num';
    c[2].textContent = time;
    c[2].title = time === '-' ? T.timeUnknown : '';
    c[3].className = 'cell r m num';
    c[3].textContent = dir ? fmtInt(m.totFiles[~code]) : '';
    c[3].title = dir ? T.nFiles(fmtInt(m.totFiles[~code]), m.totFiles[~code]) + ', ' + T.nFolders(fmtInt(m.totDirs[~code]), m.totDirs[~code]) : '';
    const total = m.totSize[cur], pct = shareOf(size, total);
    const share = c[4];
    if (!share.firstChild) {
      share.className = 'cell share';
      share.appendChild(el('i')).appendChild(el('b'));
      share.appendChild(el('span', 'num'));
    }
    share.firstChild.firstChild.style.width = (pct > 0 ? Math.max(2, Math.round(pct * 56)) : 0) + 'px';
    const shown = pct * 100;
    share.lastChild.textContent = !(total > 0) ? '' : shown === 0 ? '0%' : shown < 0.05 ? '<0.1%'
      : (shown < 10 || (shown > 99 && shown < 100) ? shown.toFixed(1) : shown.toFixed(0)) + '%';
  }
  function openItem(code, history) {
    if (code < 0 && !showingResults) return navigate(~code, history || 'push');
    if (showingResults) {
      if (code < 0) return navigate(~code, history || 'push');
      return navigate(m.fileDir[code], history || 'push', code);
    }
    if (linkFiles) window.open(fileHref(code), '_blank', 'noopener');
  }

  // ------------------------------------------------------------ search

  // force: answer again even when the query is the same (the filters or the
  // largest items' folder changed).
  function onQuery(force) {
    if (force === true) forceQueued = true;
    if (searchQueued) return;
    searchQueued = true;
    setTimeout(function () {
      searchQueued = false;
      force = forceQueued;
      forceQueued = false;
      const q = $('q').value.replace(/[\r\n]/g, '');
      $('qclear').hidden = !q;
      $('qinfo').dataset.query = q; // the query the results answer
      if (!q.trim() && !ask.active()) {
        query = ''; results = new Int32Array(0);
        $('qinfo').textContent = '';
        if (showingResults) navigate(cur, 'none', selectedCode()); else drawSummary();
        return;
      }
      if (q === query && showingResults && force !== true) return;
      query = q.trim() ? q : '';
      results = ask.results(q);
      const info = $('qinfo');
      info.textContent = '';
      if (results.length) {
        const parts = T.found(fmtInt(results.length), results.length);
        info.appendChild(document.createTextNode(parts[0]));
        info.appendChild(el('b', 'num', parts[1]));
        info.appendChild(document.createTextNode(parts[2]));
      } else {
        info.textContent = T.noMatch;
      }
      showResults();
    }, 0);
  }
  function clearSearch() {
    ask.reset();
    $('q').value = '';
    onQuery();
  }

  function exportCsv() {
    const base = showingResults ? T.csvSearch + query : (cur === 0 ? rootLabel(m) : m.dirName[cur]);
    download(csvFileName(base), csvText(m, curItems));
  }
  function updateCsvTitle() { $('csv').title = showingResults ? T.csvResults : T.csvListing; }

  // ------------------------------------------------------------ events and keys

  function bindEvents() {
    const treeHost = $('tree'), listHost = $('list');
    let treePressed = -1;
    treeHost.addEventListener('click', function (e) {
      const i = tree.rowOf(e.target);
      if (i < 0 || e.detail > 1) return;
      treePressed = tree.folderAt(i);
      const d = tree.folderAt(i);
      if (e.target.closest('.tw')) { tree.toggle(d); return; }
      tree.active = i;
      navigate(d, 'push');
    });
    treeHost.addEventListener('dblclick', function (e) {
      const i = tree.rowOf(e.target);
      if (i >= 0 && !e.target.closest('.tw') && tree.folderAt(i) === treePressed) tree.toggle(tree.folderAt(i));
      treePressed = -1;
    });
    treeHost.addEventListener('keydown', function (e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      const i = tree.active < 0 ? tree.indexOf(cur) : tree.active, d = tree.folderAt(i);
      const page = Math.max(1, Math.floor(treeHost.clientHeight / tree.rowHeight) - 1);
      const go = function (j) {
        j = Math.max(0, Math.min(tree.rowCount - 1, j));
        tree.active = j;
        tree.scrollTo(j);
        navigate(tree.folderAt(j), 'replace');
      };
      switch (e.key) {
        case 'ArrowDown': go(i + 1); break;
        case 'ArrowUp': go(i - 1); break;
        case 'PageDown': go(i + page); break;
        case 'PageUp': go(i - page); break;
        case 'Home': go(0); break;
        case 'End': go(tree.rowCount - 1); break;
        case 'ArrowRight':
          if (!hasChildren(m, d)) break;
          if (!tree.isOpen(d)) tree.toggle(d, true); else go(i + 1);
          break;
        case 'ArrowLeft':
          if (tree.isOpen(d) && hasChildren(m, d) && d !== 0) tree.toggle(d, false);
          else if (m.parent[d] >= 0) go(tree.indexOf(m.parent[d]));
          break;
        case 'Enter': case ' ':
          if (d !== cur) navigate(d, 'push'); else tree.toggle(d);
          break;
        case 'Backspace':
          if (m.parent[cur] >= 0) { navigate(m.parent[cur], 'push'); tree.active = tree.indexOf(cur); tree.draw(); }
          break;
        default: return;
      }
      e.preventDefault();
    });

    // A double click is two clicks and a dblclick: the first click may open a
    // folder, and the rest then lands on whatever row of the new listing is
    // under the pointer. Only the item of the first click counts.
    let pressed = null;
    listHost.addEventListener('click', function (e) {
      const i = list.rowOf(e.target);
      if (e.detail > 1) return;
      pressed = i < 0 ? null : { code: curItems[i], items: curItems };
      if (i < 0) return;
      list.active = i;
      selected = curItems[i];
      const picked = window.getSelection && !window.getSelection().isCollapsed; // a name being selected as text
      if (picked) { list.draw(); return; }
      if (e.target.closest('.go')) { openItem(curItems[i]); return; }
      if (showingResults && !e.target.closest('a')) { openItem(curItems[i]); return; }
      list.draw();
    });
    listHost.addEventListener('dblclick', function (e) {
      const i = list.rowOf(e.target), first = pressed;
      pressed = null;
      if (i < 0 || !first || first.items !== curItems || first.code !== curItems[i]) return;
      if (curItems[i] < 0 && !showingResults) openItem(curItems[i]);
    });
    listHost.addEventListener('keydown', function (e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      const n = curItems.length, i = list.active, page = Math.max(1, Math.floor(listHost.clientHeight / LIST_ROW_HEIGHT) - 1);
      const go = function (j) {
        if (!n) return;
        j = Math.max(0, Math.min(n - 1, j));
        list.active = j;
        selected = curItems[j];
        list.scrollTo(j, false);
        list.draw();
      };
      switch (e.key) {
        case 'ArrowDown': go(i + 1); break;
        case 'ArrowUp': go(i - 1); break;
        case 'PageDown': go(i + page); break;
        case 'PageUp': go(i - page); break;
        case 'Home': go(0); break;
        case 'End': go(n - 1); break;
        case 'Enter':
          if (i >= 0 && i < n) openItem(curItems[i]);
          break;
        case 'Backspace':
          if (showingResults) navigate(cur, 'none');
          else if (m.parent[cur] >= 0) { const from = cur; navigate(m.parent[cur], 'push', ~from); }
          break;
        case 'Escape':
          if (showingResults) navigate(cur, 'none');
          break;
        default: return;
      }
      e.preventDefault();
    });

    const q = $('q');
    q.addEventListener('input', onQuery);
    q.addEventListener('focus', function () { setTimeout(function () { search.build(); }, 0); });
    q.addEventListener('keydown', function (e) {
      if (e.key === 'Escape') { clearSearch(); e.preventDefault(); }
      else if (e.key === 'ArrowDown' || e.key === 'Enter') {
        if (query && !showingResults) showResults();
        if (curItems.length) { listHost.focus(); e.preventDefault(); }
      }
    });
    $('qclear').addEventListener('click', function () { clearSearch(); q.focus(); });
    $('csv').addEventListener('click', exportCsv);
    document.addEventListener('keydown', function (e) {
      const t = e.target, typing = t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable);
      if (typing || e.ctrlKey || e.metaKey || e.altKey) return;
      if (e.key === '/') { q.focus(); q.select(); e.preventDefault(); }
      else if (e.key === 'Backspace' && (t === document.body || !t) && m.parent[cur] >= 0) { navigate(m.parent[cur], 'push'); e.preventDefault(); }
    });
    window.addEventListener('hashchange', function () {
      const d = folderFromHash(m, location.hash);
      if (d < 0 && location.hash.length > 1) { navigate(0, 'none'); showLinkProblem(location.hash); return; }
      if (Math.max(d, 0) !== cur || showingResults) navigate(Math.max(d, 0), 'none');
    });

    // The divider between the tree and the listing.
    const rz = $('resizer'), main = $('main');
    rz.addEventListener('pointerdown', function (e) {
      rz.setPointerCapture(e.pointerId);
      rz.classList.add('drag');
      const move = function (ev) {
        const wdt = Math.max(180, Math.min(ev.clientX - main.getBoundingClientRect().left, main.clientWidth - 320));
        main.style.setProperty('--treew', wdt + 'px');
      };
      const up = function () {
        rz.classList.remove('drag');
        rz.removeEventListener('pointermove', move);
        rz.removeEventListener('pointerup', up);
      };
      rz.addEventListener('pointermove', move);
      rz.addEventListener('pointerup', up);
    });
  }
}
