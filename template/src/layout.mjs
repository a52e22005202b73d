// The layout on narrow screens: the tree and the list take turns as panes,
// with a switch between them, and the space map starts closed so that the
// list gets the height.
import { $, el } from './dom.mjs';
import { A } from './a11y.mjs';

const NARROW = '(max-width: 640px)';

export function setupLayout() {
  const main = $('main'), narrow = window.matchMedia ? matchMedia(NARROW) : { matches: false };
  if (narrow.matches) $('tmpanel').classList.add('closed');
  const bar = el('div', 'panes');
  bar.setAttribute('role', 'group');
  bar.setAttribute('aria-label', A.panes);
  const buttons = {};
  for (const [pane, label] of [['tree', A.paneTree], ['list', A.paneList]]) {
    const b = bar.appendChild(el('button', 'pane-btn', label));
    b.type = 'button';
    b.dataset.pane = pane;
    b.addEventListener('click', () => show(pane, true));
    buttons[pane] = b;
  }
  main.insertBefore(bar, main.firstChild);
  function show(pane, focus) {
    main.dataset.pane = pane;
    for (const k in buttons) buttons[k].setAttribute('aria-pressed', k === pane ? 'true' : 'false');
    if (focus && narrow.matches) $(pane === 'tree' ? 'tree' : 'list').focus();
  }
  show('list', false);
  // Choosing a folder in the tree shows its listing.
  $('tree').addEventListener('click', (e) => {
    if (narrow.matches && !e.target.closest('.tw') && e.target.closest('.vrow')) show('list', false);
  });
  $('tree').addEventListener('keydown', (e) => {
    if (narrow.matches && e.key === 'Enter') show('list', true);
  });
}
