// Printing: the listing on screen holds only the rows in view, so the
// printout is a plain table of every row of the current folder or results,
// made when printing starts (and dropped after).
import { el } from './dom.mjs';

// view() returns { heads: [label, ...], right: [bool, ...], n, row(i) } where
// row(i) gives { dir, cells: [text, ...] } for item i.
export function setupPrint(view) {
  const host = el('div', 'printout');
  host.id = 'printout';
  document.getElementById('table').after(host);
  let made = false;
  function make() {
    if (made) return;
    made = true;
    const v = view(), table = el('table'), head = el('tr'), body = el('tbody');
    v.heads.forEach((h, k) => { head.appendChild(el('th', v.right[k] ? 'r' : '', h)); });
    table.appendChild(el('thead')).appendChild(head);
    for (let i = 0; i < v.n; i++) {
      const r = v.row(i), tr = el('tr');
      r.cells.forEach((c, k) => {
        const td = tr.appendChild(el('td', v.right[k] ? 'r' : ''));
        if (k === 0) td.appendChild(el('span', 'ico ' + (r.dir ? 'folder' : 'file')));
        td.appendChild(document.createTextNode(c));
      });
      body.appendChild(tr);
    }
    table.appendChild(body);
    host.appendChild(table);
  }
  function drop() { made = false; host.textContent = ''; }
  window.addEventListener('beforeprint', make);
  window.addEventListener('afterprint', drop);
  if (window.matchMedia) {
    const mq = matchMedia('print');
    const change = () => { if (mq.matches) make(); else drop(); };
    if (mq.addEventListener) mq.addEventListener('change', change); else if (mq.addListener) mq.addListener(change);
    if (mq.matches) make();
  }
  // A view that changes while printing is shown (print preview) is made again.
  return function changed() { if (made) { drop(); make(); } };
}
