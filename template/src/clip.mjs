// Taking things out of the page: the full path of an item to the clipboard,
// links (the address with a hash) to a folder, a file or a search, and
// opening such links. A hash is "#/a/b" for a folder, as it always was;
// "#/a/b?f=NAME" selects the item NAME in it; "#/?q=TEXT" searches.
import { X } from './texts.mjs';
import { $ } from './dom.mjs';
import { fileName } from './model.mjs';
import { hashOf } from './views.mjs';
import { fullPath } from './compare.mjs';
import { shownView, activeRow, notify } from './xview.mjs';

// Copies text. navigator.clipboard may be missing or refused (file://, an
// older browser), so a selected text field and the copy command come first;
// when neither works the text is shown to be copied by hand.
export function copyText(text) {
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
  const back = document.activeElement;
  document.body.appendChild(field);
  field.select();
  let done = false;
  try { done = document.execCommand('copy'); } catch (e) { done = false; }
  field.remove();
  if (back && back.focus) back.focus();
  if (done) { notify(X.copied + ': ' + text); return; }
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(function () { notify(X.copied + ': ' + text); },
      function () { notify(X.copyFailed + '\n' + text, true); });
  } else {
    notify(X.copyFailed + '\n' + text, true);
  }
}

// The parts of a hash after its "?": { f, q } (absent ones undefined).
export function hashParams(h) {
  const at = h.indexOf('?'), out = {};
  if (at < 0) return out;
  h.slice(at + 1).split('&').forEach(function (kv) {
    const eq = kv.indexOf('=');
    if (eq < 0) return;
    try { out[kv.slice(0, eq)] = decodeURIComponent(kv.slice(eq + 1)); } catch (e) { /* a broken part is left out */ }
  });
  return out;
}

export function setupLinks(ui) {
  const m = ui.model;
  const pathOf = function (code) {
    return code < 0 ? fullPath(m.dirPath[~code], null) : fullPath(m.dirPath[m.fileDir[code]], fileName(m, code));
  };
  // The item that an action takes: the listing's active row, else (an empty
  // folder) the folder shown.
  const target = function () {
    const s = ui.state();
    return s.selected !== null ? s.selected : ~s.cur;
  };
  const copyPath = function () {
    const v = shownView();
    if (v) { const i = activeRow(); copyText(i >= 0 ? v.path(i) : pathOf(~ui.state().cur)); return; }
    copyText(pathOf(target()));
  };
  const linkHash = function () {
    const s = ui.state();
    if (s.showingResults && s.query) return '#/?q=' + encodeURIComponent(s.query);
    if (shownView()) {
      return hashOf(m, s.cur);
    }
    const code = target();
    if (code < 0) return hashOf(m, ~code);
    return hashOf(m, m.fileDir[code]) + '?f=' + encodeURIComponent(fileName(m, code));
  };
  const copyLink = function () { copyText(location.href.replace(/#.*$/, '') + linkHash()); };

  $('copypath').textContent = X.copyPath;
  $('copypath').title = X.copyPathTip;
  $('copylink').textContent = X.copyLink;
  $('copylink').title = X.copyLinkTip;
  $('copypath').addEventListener('click', copyPath);
  $('copylink').addEventListener('click', copyLink);
  // Ctrl+C in a list with no text selected copies the row's full path.
  ['list', 'xlist'].forEach(function (id) {
    $(id).addEventListener('keydown', function (e) {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || (e.key !== 'c' && e.key !== 'C')) return;
      const sel = window.getSelection();
      if (sel && !sel.isCollapsed) return;
      e.preventDefault();
      copyPath();
    });
  });

  // What a link names beyond its folder: an item selected in it, or a search.
  const follow = function () {
    const p = hashParams(location.hash);
    if (p.q !== undefined) { ui.setQuery(p.q); return; }
    if (p.f === undefined) return;
    const d = ui.state().cur;
    for (let k = m.childStart[d]; k < m.childStart[d + 1]; k++) {
      const c = m.childList[k];
      if (m.dirName[c] === p.f) { ui.navigate(d, 'none', ~c); return; }
    }
    for (let f = m.fileStart[d]; f < m.fileStart[d + 1]; f++) {
      if (fileName(m, f) === p.f) { ui.navigate(d, 'none', f); return; }
    }
  };
  window.addEventListener('hashchange', follow);
  follow();
}
