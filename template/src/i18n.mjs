// The page's texts in Chinese and English, and the number and size formats
// that go with them.
const languages = typeof navigator === 'undefined' ? ['']
  : navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
// Chinese unless the browser says it prefers something else.
export const ZH = !languages[0] || /^zh\b/i.test(languages[0]);
export const LANG = ZH ? 'zh-CN' : 'en';

export const T = ZH ? {
  loading: '正在载入…', folders: '文件夹', search: '搜索文件和文件夹（支持 * 和 ?）',
  clear: '清除搜索', csv: '导出 CSV', csvListing: '将当前文件夹的列表导出为 CSV', csvResults: '将搜索结果导出为 CSV',
  name: '名称', size: '大小', modified: '修改时间', files: '文件数', share: '占比', folder: '所在文件夹',
  nFiles: function (n) { return n + ' 个文件'; }, nFolders: function (n) { return n + ' 个文件夹'; },
  chipFiles: '文件', chipFolders: '文件夹', chipSize: '总大小', generated: '生成于',
  bytes: function (n) { return n + ' 字节'; },
  thisFolder: '本层', withSub: '含子文件夹', modifiedAt: '修改于',
  found: function (n) { return ['找到 ', n, ' 项']; }, noMatch: '没有匹配项',
  matchHint: '名称包含所输的每个词即匹配；含 / 的词匹配从根开始的路径；含 * 或 ? 时须整个名称符合',
  backToResults: function (n) { return '返回搜索结果（' + n + '）'; },
  emptyFolder: '此文件夹为空', treemap: '空间分布', collapse: '收起或展开空间分布',
  kinds: ['文件夹', '图片', '视频', '音频', '压缩包', '文档', '程序与代码', '其他'],
  rest: function (n) { return '其余 ' + n + ' 项'; }, tmEmpty: '此文件夹中没有占用空间的内容',
  ofFolder: '占本文件夹', clickOpen: '单击打开', typeFolder: '文件夹', typeFile: '文件',
  csvHead: ['类型', '名称', '所在文件夹', '大小（字节）', '修改时间', '文件数'], csvSearch: '搜索-',
  ownSize: '本层文件', subtreeSize: '总计', timeUnknown: '时间未知',
  template: '这是 Ostrivel 的页面模板', templateText: 'Ostrivel 生成快照时会把文件夹的内容填入此模板。请打开生成的快照页面。',
  broken: '无法读取此页面中的数据', brokenText: '页面中的数据块缺失或已损坏。',
  rootLabel: '（根）', tree: '文件夹树', searching: '在整个文件夹树中搜索', closeSearch: '关闭搜索'
} : {
  loading: 'Loading…', folders: 'Folders', search: 'Search files and folders (* and ? allowed)',
  clear: 'Clear search', csv: 'Export CSV', csvListing: 'Export this folder\u2019s listing as CSV', csvResults: 'Export the search results as CSV',
  name: 'Name', size: 'Size', modified: 'Modified', files: 'Files', share: 'Share', folder: 'Folder',
  nFiles: function (n, c) { return n + (c === 1 ? ' file' : ' files'); },
  nFolders: function (n, c) { return n + (c === 1 ? ' folder' : ' folders'); },
  chipFiles: 'Files', chipFolders: 'Folders', chipSize: 'Total size', generated: 'Generated',
  bytes: function (n, c) { return n + (c === 1 ? ' byte' : ' bytes'); },
  thisFolder: 'This folder', withSub: 'With subfolders', modifiedAt: 'Modified',
  found: function (n, c) { return ['', n, c === 1 ? ' match' : ' matches']; }, noMatch: 'No matches',
  matchHint: 'Matches names that hold every word; a word with / matches the path from the root; with * or ? the whole name must fit',
  backToResults: function (n) { return 'Back to results (' + n + ')'; },
  emptyFolder: 'This folder is empty', treemap: 'Where the space goes', collapse: 'Hide or show the space map',
  kinds: ['Folder', 'Image', 'Video', 'Audio', 'Archive', 'Document', 'Program & code', 'Other'],
  rest: function (n) { return n + ' more'; }, tmEmpty: 'Nothing in this folder takes up space',
  ofFolder: 'of this folder', clickOpen: 'click to open', typeFolder: 'Folder', typeFile: 'File',
  csvHead: ['Type', 'Name', 'Folder', 'Size (bytes)', 'Modified', 'Files'], csvSearch: 'search-',
  ownSize: 'files here', subtreeSize: 'Total', timeUnknown: 'time unknown',
  template: 'This is the Ostrivel page template', templateText: 'Ostrivel fills this template with the contents of a folder when it makes a snapshot. Open a snapshot page instead.',
  broken: 'The data of this page cannot be read', brokenText: 'The data block of the page is missing or damaged.',
  rootLabel: '(root)', tree: 'Folder tree', searching: 'Searching the whole tree for', closeSearch: 'Close search'
};

const numberFormat = new Intl.NumberFormat(ZH ? 'zh-CN' : 'en-US');
export function fmtInt(n) { return numberFormat.format(n); }
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB', 'EB'];
export function fmtSize(n) {
  if (!(n >= 1024)) return fmtInt(n) + ' B';
  let u = 0;
  while (n >= 1024 && u < UNITS.length - 1) { n /= 1024; u++; }
  return (n < 10 ? n.toFixed(2) : n < 100 ? n.toFixed(1) : Math.round(n).toString()) + ' ' + UNITS[u];
}
export function fmtBytes(n) { return T.bytes(fmtInt(n), n); }
