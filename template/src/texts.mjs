// The texts of comparing, the catalogue and taking things out of the page, in
// Chinese and English as the rest of the page.
import { ZH } from './i18n.mjs';

export const X = ZH ? {
  compare: '对比旧快照', compareTip: '打开同一文件夹树较早的快照页面，查看有何变化',
  catalogue: '加入目录', catalogueTip: '打开其他快照页面（可多选），一起搜索',
  dropCompare: '放到这里：与此快照对比', dropCatalogue: '放到这里：加入目录，一起搜索',
  loadingPage: '正在读取…',
  comparedWith: '对比', generatedAt: '生成于',
  added: '新增', removed: '已删除', grew: '变大', shrank: '变小',
  onlyChanges: '只看变化', here: '此文件夹内', otherTree: '两个快照没有共同的文件或文件夹，可能不是同一文件夹树', closeCompare: '结束对比',
  change: '变化', before: '之前', after: '现在', delta: '差值', folder: '所在文件夹', name: '名称', page: '快照',
  size: '大小', modified: '修改时间',
  nChanges: function (n) { return n + ' 项变化'; },
  summary: function (a, r, g, s) { return '新增 ' + a + ' · 删除 ' + r + ' · 变大 ' + g + ' · 变小 ' + s; },
  noChanges: '此文件夹中没有变化',
  notPage: '不是 Ostrivel 快照页面', broken: '页面中的数据块缺失或已损坏', template: '这是页面模板，不是快照', unreadable: '无法读取此文件',
  catTitle: '目录', catPages: function (n) { return n + ' 个快照'; }, catRemove: '移出目录', catClose: '关闭目录',
  catHint: '在搜索框中输入，同时搜索目录中的所有快照', inCatalogue: function (n) { return '目录中共 ' + n + ' 项'; }, catNone: '没有匹配项', thisPage: '（本页）',
  copyPath: '复制路径', copyPathTip: '复制所选项的完整路径', copyLink: '复制链接', copyLinkTip: '复制指向所选项或当前搜索的链接',
  copied: '已复制', copyFailed: '无法复制，请手动复制：',
  csvHead: ['变化', '类型', '名称', '所在文件夹', '之前（字节）', '现在（字节）', '差值（字节）'],
  csvCatHead: ['快照', '根', '类型', '名称', '所在文件夹', '大小（字节）', '修改时间'],
  typeFolder: '文件夹', typeFile: '文件', csvChanges: '变化-', csvCatalogue: '目录搜索-'
} : {
  compare: 'Compare…', compareTip: 'Open an earlier snapshot page of the same tree and see what changed',
  catalogue: 'Catalogue…', catalogueTip: 'Open other snapshot pages (several at once) and search them together',
  dropCompare: 'Drop here to compare with this snapshot', dropCatalogue: 'Drop here to add to the catalogue and search them together',
  loadingPage: 'Reading…',
  comparedWith: 'Compared with', generatedAt: 'generated',
  added: 'New', removed: 'Removed', grew: 'Grown', shrank: 'Shrunk',
  onlyChanges: 'Only changes', here: 'In this folder', otherTree: 'The two snapshots share no file or folder: they may not be of the same tree', closeCompare: 'End comparison',
  change: 'Change', before: 'Before', after: 'Now', delta: 'Difference', folder: 'Folder', name: 'Name', page: 'Snapshot',
  size: 'Size', modified: 'Modified',
  nChanges: function (n, c) { return n + (c === 1 ? ' change' : ' changes'); },
  summary: function (a, r, g, s) { return a + ' new · ' + r + ' removed · ' + g + ' grown · ' + s + ' shrunk'; },
  noChanges: 'Nothing changed in this folder',
  notPage: 'Not an Ostrivel snapshot page', broken: 'The data block of the page is missing or damaged', template: 'This is the page template, not a snapshot', unreadable: 'The file cannot be read',
  catTitle: 'Catalogue', catPages: function (n, c) { return n + (c === 1 ? ' snapshot' : ' snapshots'); }, catRemove: 'Remove from the catalogue', catClose: 'Close the catalogue',
  catHint: 'Type in the search box to search every snapshot of the catalogue', inCatalogue: function (n, c) { return n + (c === 1 ? ' match' : ' matches') + ' in the catalogue'; }, catNone: 'No matches', thisPage: '(this page)',
  copyPath: 'Copy path', copyPathTip: 'Copy the full path of the selected item', copyLink: 'Copy link', copyLinkTip: 'Copy a link to the selected item or the current search',
  copied: 'Copied', copyFailed: 'Cannot copy; copy it by hand:',
  csvHead: ['Change', 'Type', 'Name', 'Folder', 'Before (bytes)', 'Now (bytes)', 'Difference (bytes)'],
  csvCatHead: ['Snapshot', 'Root', 'Type', 'Name', 'Folder', 'Size (bytes)', 'Modified'],
  typeFolder: 'Folder', typeFile: 'File', csvChanges: 'changes-', csvCatalogue: 'catalogue-search-'
};
