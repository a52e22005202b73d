// The space map: the current folder's items by size, and inside every folder
// big enough its own items, one level down.
import { T, fmtInt, fmtSize, fmtBytes } from './i18n.mjs';
import { $, el } from './dom.mjs';
import { visibleName } from './names.mjs';
import { fileName, itemName, itemSize, listingItems } from './model.mjs';
import { shareOf } from './exact.mjs';
import { A } from './a11y.mjs';
import { markSize } from './marks.mjs';

export const TM_VARS = ['--tm-folder', '--tm-image', '--tm-video', '--tm-audio', '--tm-archive', '--tm-doc', '--tm-code', '--tm-other'];
const KIND_EXT = {};
[['jpg jpeg png gif bmp webp svg tif tiff heic heif raw cr2 nef psd ico avif', 1],
 ['mp4 mkv avi mov wmv flv webm m4v mpg mpeg ts vob 3gp rmvb', 2],
 ['mp3 wav flac aac ogg m4a wma ape opus mid midi', 3],
 ['zip rar 7z tar gz tgz bz2 xz zst iso cab dmg img lz lzma', 4],
 ['pdf doc docx xls xlsx ppt pptx txt md rtf odt ods odp csv epub tex log', 5],
 ['exe dll msi sys so dylib bat cmd sh ps1 js mjs ts py c cc cpp h hpp java cs go rs rb php html htm css json xml yml yaml ini jar class o obj lib a wasm', 6]
].forEach(function (g) { g[0].split(' ').forEach(function (e) { KIND_EXT[e] = g[1]; }); });
// 0 for a folder, 1 to 7 for the kinds of file by their extension.
export function kindOf(m, code) {
  if (code < 0) return 0;
  const n = fileName(m, code), dot = n.lastIndexOf('.');
  return dot > 0 ? KIND_EXT[n.slice(dot + 1).toLowerCase()] || 7 : 7;
}
const TM_MAX = 1200;

// Squarified layout: rows of rectangles whose sides stay close to square.
export function squarify(values, x, y, w, h) {
  const out = [], n = values.length;
  let total = 0, i;
  for (i = 0; i < n; i++) total += values[i];
  if (total <= 0 || w <= 0 || h <= 0) return out;
  const scale = (w * h) / total;
  i = 0;
  while (i < n) {
    const side = Math.min(w, h), big = values[i] * scale;
    let sum = 0, j = i, worst = Infinity;
    while (j < n) {
      const a = values[j] * scale, s = sum + a;
      const ratio = Math.max(side * side * big / (s * s), (s * s) / (side * side * a));
      if (j > i && ratio > worst) break;
      worst = ratio; sum = s; j++;
    }
    const thick = sum / side;
    let off = 0;
    for (let k = i; k < j; k++) {
      const len = values[k] * scale / thick;
      if (w >= h) out.push([x, y + off, thick, len]); else out.push([x + off, y, len, thick]);
      off += len;
    }
    if (w >= h) { x += thick; w -= thick; } else { y += thick; h -= thick; }
    i = j;
  }
  return out;
}
function fitText(ctx, s, room) {
  if (room <= 0) return '';
  if (ctx.measureText(s).width <= room) return s;
  let lo = 0, hi = s.length;
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (ctx.measureText(s.slice(0, mid) + '\u2026').width <= room) lo = mid; else hi = mid - 1; }
  return lo ? s.slice(0, lo) + '\u2026' : '';
}
function tmOpens(t) { return t.code !== null ? t.code : t.owner; }
function tmClickable(t) { return t.depth > 0 || (t.code !== null && t.code < 0); }

// ui: current() is the folder shown; open(d, select) opens a folder, with a
// file selected when select is given; select(code) selects an item of the
// current folder.
export class Treemap {
  constructor(m, ui) {
    this.m = m;
    this.ui = ui;
    this.rects = [];
    this.hover = -1;
    this.colors = null;
    this.canvas = $('tm');
    this.ctx = this.canvas.getContext('2d');
    new ResizeObserver(() => { this.draw(); }).observe($('tmwrap'));
    if (window.matchMedia) {
      const mq = matchMedia('(prefers-color-scheme: dark)');
      const again = () => { this.colors = null; this.draw(); };
      if (mq.addEventListener) mq.addEventListener('change', again); else if (mq.addListener) mq.addListener(again);
    }
    this.canvas.addEventListener('mousemove', (e) => { this.hoverAt(e.offsetX, e.offsetY); });
    this.canvas.addEventListener('mouseleave', () => { this.hoverAt(-1, -1); });
    this.bindList();
    // The second click of a double click would land on the map of the folder
    // the first one opened.
    this.canvas.addEventListener('click', (e) => { if (e.detail <= 1) this.click(e.offsetX, e.offsetY); });
  }
  colorsNow() {
    if (this.colors) return this.colors;
    const cs = getComputedStyle(document.documentElement);
    const colors = TM_VARS.map(function (v) { return cs.getPropertyValue(v).trim(); });
    colors.rest = cs.getPropertyValue('--tm-rest').trim();
    colors.gap = cs.getPropertyValue('--tm-gap').trim();
    colors.restText = cs.getPropertyValue('--tm-rest-text').trim();
    colors.font = getComputedStyle(document.body).fontFamily;
    this.colors = colors;
    return colors;
  }
  items(d, room, limit) {
    const m = this.m, items = listingItems(m, d), vals = [], keep = [], sized = [];
    let rest = 0, restN = 0, i, total = 0;
    for (i = 0; i < items.length; i++) { const s = itemSize(m, items[i]); if (s > 0) { sized.push(i); total += s; } }
    sized.sort(function (a, b) { return itemSize(m, items[b]) - itemSize(m, items[a]) || a - b; });
    for (i = 0; i < sized.length; i++) {
      const code = items[sized[i]], v = itemSize(m, code);
      // Keep what gets a visible share of the area; fold the rest into one block.
      if (i < limit && v / total * room >= 12) { vals.push(v); keep.push(code); } else { rest += v; restN++; }
    }
    if (restN) { vals.push(rest); keep.push(null); }
    return { vals: vals, keep: keep, restN: restN };
  }
  layout() {
    const m = this.m, wrap = $('tmwrap'), w = wrap.clientWidth, h = wrap.clientHeight;
    this.rects = [];
    this.hover = -1;
    if (!w || !h) return;
    const top = this.items(this.ui.current(), w * h, TM_MAX);
    $('tmnote').hidden = top.vals.length > 0;
    $('tmnote').textContent = T.tmEmpty;
    const rects = squarify(top.vals, 0, 0, w, h), inner = [];
    for (let i = 0; i < rects.length; i++) {
      const r = rects[i], code = top.keep[i];
      const t = { x: r[0], y: r[1], w: r[2], h: r[3], code: code, size: top.vals[i], count: code === null ? top.restN : 0,
        kind: code === null ? -1 : kindOf(m, code), depth: 0, owner: null };
      this.rects.push(t);
      if (code !== null && code < 0 && t.w >= 60 && t.h >= 50 && m.totSize[~code] > 0) inner.push(t);
    }
    // Nested items go after all top-level ones: the hit test looks from the end.
    for (let k = 0; k < inner.length; k++) {
      const o = inner[k], ix = o.x + 3, iy = o.y + 20, iw = o.w - 6, ih = o.h - 23;
      const sub = this.items(~o.code, iw * ih, 300), subRects = squarify(sub.vals, ix, iy, iw, ih);
      o.nested = true;
      for (let j = 0; j < subRects.length; j++) {
        const q = subRects[j], c2 = sub.keep[j];
        this.rects.push({ x: q[0], y: q[1], w: q[2], h: q[3], code: c2, size: sub.vals[j], count: c2 === null ? sub.restN : 0,
          kind: c2 === null ? -1 : kindOf(m, c2), depth: 1, owner: o.code });
      }
    }
  }
  draw() {
    $('tmtip').hidden = true;
    this.layout();
    this.render();
    // The list waits until the folder stays put: stepping through folders
    // with the keys would otherwise build it for every one.
    clearTimeout(this.listTimer);
    this.listTimer = setTimeout(() => this.fillList(), $('tmlist').contains(document.activeElement) ? 0 : 150);
  }
  // The rectangles of the top level as a list of buttons: what the map shows,
  // in words, for the keyboard and for screen readers. One button at a time
  // is in the tab order; the arrow keys move between them.
  fillList() {
    const box = $('tmlist'), m = this.m, total = m.totSize[this.ui.current()];
    const focused = box.contains(document.activeElement) ? Number(document.activeElement.dataset.i) : -1;
    box.textContent = '';
    let first = null;
    for (let i = 0; i < this.rects.length; i++) {
      const t = this.rects[i];
      if (t.depth > 0) continue;
      const pct = total > 0 ? (shareOf(t.size, total) * 100).toFixed(1) + '%' : '';
      const b = el('button', '', A.tmItem(this.label(t), fmtSize(t.size), pct));
      b.type = 'button';
      b.tabIndex = -1;
      b.dataset.i = i;
      box.appendChild(el('li')).appendChild(b);
      if (!first || i === focused) first = b;
    }
    if (first) first.tabIndex = 0;
    if (focused >= 0 && first) first.focus();
  }
  bindList() {
    const box = $('tmlist');
    box.addEventListener('click', (e) => {
      const b = e.target.closest('button');
      if (b) this.activate(this.rects[Number(b.dataset.i)]);
    });
    box.addEventListener('focusin', (e) => {
      const b = e.target.closest('button');
      if (!b) return;
      for (const o of box.querySelectorAll('button[tabindex="0"]')) if (o !== b) o.tabIndex = -1;
      b.tabIndex = 0;
      this.hover = Number(b.dataset.i);
      this.render();
    });
    box.addEventListener('focusout', () => { this.hover = -1; this.render(); });
    box.addEventListener('keydown', (e) => {
      const all = box.querySelectorAll('button'), at = Array.prototype.indexOf.call(all, document.activeElement);
      let to = -1;
      if (e.key === 'ArrowDown' || e.key === 'ArrowRight') to = Math.min(all.length - 1, at + 1);
      else if (e.key === 'ArrowUp' || e.key === 'ArrowLeft') to = Math.max(0, at - 1);
      else if (e.key === 'Home') to = 0;
      else if (e.key === 'End') to = all.length - 1;
      else return;
      e.preventDefault();
      if (to >= 0) all[to].focus();
    });
  }
  activate(t) {
    if (!t || t.code === null) return;
    if (t.code < 0) this.ui.open(~t.code); else this.ui.select(t.code);
  }
  render() {
    const wrap = $('tmwrap'), w = wrap.clientWidth, h = wrap.clientHeight, dpr = window.devicePixelRatio || 1;
    if (!w || !h) return;
    const canvas = this.canvas, ctx = this.ctx;
    if (canvas.width !== Math.round(w * dpr) || canvas.height !== Math.round(h * dpr)) {
      canvas.width = Math.round(w * dpr);
      canvas.height = Math.round(h * dpr);
    }
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    for (let i = 0; i < this.rects.length; i++) this.paint(this.rects[i]);
    if (this.hover >= 0) {
      const t = this.rects[this.hover];
      ctx.fillStyle = 'rgba(255,255,255,.24)';
      ctx.fillRect(t.x + 0.5, t.y + 0.5, Math.max(t.w - 1, 0), Math.max(t.h - 1, 0));
      ctx.strokeStyle = 'rgba(255,255,255,.9)';
      ctx.lineWidth = 1.5;
      ctx.strokeRect(t.x + 1.25, t.y + 1.25, Math.max(t.w - 2.5, 0), Math.max(t.h - 2.5, 0));
    }
  }
  label(t) { return t.code === null ? T.rest(fmtInt(t.count)) : visibleName(itemName(this.m, t.code)); }
  paint(t) {
    const ctx = this.ctx, col = this.colorsNow();
    const x = t.x + 0.5, y = t.y + 0.5, w = Math.max(t.w - 1, 0), h = Math.max(t.h - 1, 0);
    ctx.fillStyle = col.gap;
    ctx.fillRect(t.x, t.y, t.w, t.h);
    ctx.fillStyle = t.kind < 0 ? col.rest : col[t.kind];
    ctx.fillRect(x, y, w, h);
    if (t.depth > 0 && t.kind === 0) {
      // A folder inside a folder: lighter than the one around it.
      ctx.fillStyle = 'rgba(255,255,255,.2)';
      ctx.fillRect(x, y, w, h);
    }
    if (t.nested) {
      // A folder that shows its contents: a darker field under them.
      ctx.fillStyle = 'rgba(0,0,0,.16)';
      ctx.fillRect(t.x + 2, t.y + 19, t.w - 4, t.h - 21);
    }
    if (w < 34 || h < 16) return;
    const label = this.label(t);
    ctx.save();
    ctx.beginPath();
    ctx.rect(x + 2, y + 1, w - 4, h - 2);
    ctx.clip();
    ctx.fillStyle = t.kind < 0 ? col.restText : '#ffffff';
    ctx.textBaseline = 'top';
    const small = t.depth > 0 || t.nested;
    ctx.font = (small ? '600 11.5px ' : '600 12px ') + col.font;
    if (t.nested) {
      const sizeText = fmtSize(t.size), room = w - 12, sw = ctx.measureText(sizeText).width;
      ctx.fillText(fitText(ctx, label, room - sw - 10), x + 5, y + 3);
      ctx.globalAlpha = 0.85;
      ctx.font = '11px ' + col.font;
      if (room - sw > 40) ctx.fillText(sizeText, x + w - 6 - ctx.measureText(sizeText).width, y + 4);
    } else {
      ctx.fillText(fitText(ctx, label, w - 12), x + 5, y + 4);
      if (h >= 34) {
        ctx.globalAlpha = 0.85;
        ctx.font = '11px ' + col.font;
        ctx.fillText(fmtSize(t.size), x + 5, y + 19);
      }
    }
    ctx.restore();
  }
  hit(x, y) {
    for (let i = this.rects.length - 1; i >= 0; i--) {
      const t = this.rects[i];
      if (x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h) return i;
    }
    return -1;
  }
  hoverAt(x, y) {
    const hit = x < 0 ? -1 : this.hit(x, y), tip = $('tmtip');
    if (hit !== this.hover) {
      this.hover = hit;
      this.render();
      this.canvas.style.cursor = hit >= 0 && tmClickable(this.rects[hit]) ? 'pointer' : 'default';
    }
    if (hit < 0) { tip.hidden = true; return; }
    const m = this.m, t = this.rects[hit], total = m.totSize[this.ui.current()];
    tip.textContent = '';
    let name = this.label(t);
    if (t.depth > 0) name = visibleName(m.dirName[~t.owner]) + ' / ' + name;
    tip.appendChild(el('div', 'n', name));
    const pct = total > 0 ? (shareOf(t.size, total) * 100).toFixed(1) + '% ' + T.ofFolder : '';
    tip.appendChild(el('div', 'd', fmtSize(t.size) + ' \u00b7 ' + fmtBytes(t.size)));
    if (t.code !== null) markSize(tip.lastChild, t.code);
    tip.appendChild(el('div', 'd', pct + (tmClickable(t) ? ' \u00b7 ' + T.clickOpen : '')));
    tip.hidden = false;
    const wrap = $('tmwrap'), tw = tip.offsetWidth, th = tip.offsetHeight;
    let left = x + 14, top = y + 14;
    if (left + tw > wrap.clientWidth) left = Math.max(0, x - tw - 10);
    if (top + th > wrap.clientHeight) top = Math.max(0, y - th - 10);
    tip.style.left = left + 'px';
    tip.style.top = top + 'px';
  }
  // A folder opens; a file of the current folder is selected in the listing;
  // a file one level down opens its folder with it selected.
  click(x, y) {
    const hit = this.hit(x, y);
    if (hit < 0) return;
    const t = this.rects[hit], code = t.code;
    if (t.depth > 0) {
      if (code === null || code < 0) return this.ui.open(~tmOpens(t));
      return this.ui.open(this.m.fileDir[code], code);
    }
    if (code === null) return;
    if (code < 0) return this.ui.open(~code);
    this.ui.select(code);
  }
}
