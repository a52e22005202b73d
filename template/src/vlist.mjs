// A list of which only the rows in view exist in the document. Very long lists
// are scaled so that the scroll height stays inside what every browser can
// lay out.
import { activeDescendant } from './a11y.mjs';

const MAX_SCROLL = 6000000;

export class VList {
  // make() returns a new row element; fill(row, i) shows item i in it.
  constructor(host, rowH, make, fill) {
    this.host = host; this.space = host.firstElementChild; this.rowH = rowH;
    this.make = make; this.fill = fill; this.n = 0; this.pool = []; this.active = -1;
    let queued = false;
    host.addEventListener('scroll', () => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(() => { queued = false; this.draw(); });
    }, { passive: true });
  }
  setCount(n) {
    this.n = n;
    this.space.style.height = Math.min(n * this.rowH, MAX_SCROLL) + 'px';
    if (this.active >= n) this.active = n - 1;
  }
  ratio() {
    const total = this.n * this.rowH, h = this.host.clientHeight;
    return total <= MAX_SCROLL ? 1 : (total - h) / Math.max(MAX_SCROLL - h, 1);
  }
  draw() {
    const h = this.host.clientHeight, top = this.host.scrollTop, ratio = this.ratio(), vtop = top * ratio;
    const first = Math.max(0, Math.floor(vtop / this.rowH) - 3);
    const last = Math.min(this.n, Math.ceil((vtop + h) / this.rowH) + 3);
    const need = Math.max(0, last - first);
    while (this.pool.length < need) {
      const row = this.make();
      row.style.height = this.rowH + 'px';
      this.host.appendChild(row);
      this.pool.push(row);
    }
    for (let k = 0; k < this.pool.length; k++) {
      const r = this.pool[k];
      if (k >= need) {
        if (r.style.display !== 'none') { r.style.display = 'none'; r.classList.remove('sel', 'active'); }
        r.idx = -1;
        continue;
      }
      const i = first + k;
      if (r.style.display === 'none') r.style.display = '';
      r.style.transform = 'translateY(' + Math.round(top + i * this.rowH - vtop) + 'px)';
      r.idx = i;
      r.classList.toggle('active', i === this.active);
      this.fill(r, i);
    }
    activeDescendant(this.host, this.active);
  }
  scrollTo(i, center) {
    const h = this.host.clientHeight, ratio = this.ratio(), vtop = this.host.scrollTop * ratio;
    const y = i * this.rowH;
    let want = vtop;
    if (center) want = y - (h - this.rowH) / 2;
    else if (y < vtop) want = y;
    else if (y + this.rowH > vtop + h) want = y + this.rowH - h;
    if (want !== vtop) this.host.scrollTop = Math.max(0, want / ratio);
  }
  // The row index of the row that holds the node, or -1.
  rowOf(node) {
    while (node && node !== this.host) { if (node.idx !== undefined) return node.idx; node = node.parentNode; }
    return -1;
  }
}
