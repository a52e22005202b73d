// Texts and helpers for assistive technology: names of the regions and
// controls, and the treemap's rectangles as a list that the keyboard reaches.
import { ZH } from './i18n.mjs';

export const A = ZH ? {
  listing: '文件夹内容', results: '搜索结果', toolbar: '搜索与导出', tmList: '空间分布中的各项（用方向键移动，回车打开）',
  panes: '显示', paneTree: '文件夹树', paneList: '列表', damageRegion: '数据问题', notice: '提示', level: '层级',
  tmItem: (name, size, pct) => name + '，' + size + (pct ? '，占 ' + pct : '')
} : {
  listing: 'Folder contents', results: 'Search results', toolbar: 'Search and export', tmList: 'Items of the space map (arrow keys move, Enter opens)',
  panes: 'Show', paneTree: 'Folder tree', paneList: 'List', damageRegion: 'Data problems', notice: 'Notice', level: 'Level',
  tmItem: (name, size, pct) => name + ', ' + size + (pct ? ', ' + pct : '')
};

// Points the composite widget host at the row that shows item i (drawn rows
// carry their index as idx), or at nothing when that row is not drawn.
export function activeDescendant(host, i) {
  const id = host.id + '-active';
  const old = document.getElementById(id);
  let row = null;
  for (let n = host.firstElementChild; n; n = n.nextElementSibling) if (n.idx === i && i >= 0) { row = n; break; }
  if (old && old !== row) old.removeAttribute('id');
  if (row) { row.id = id; host.setAttribute('aria-activedescendant', id); } else host.removeAttribute('aria-activedescendant');
}
