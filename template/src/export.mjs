// The CSV export: one row per item of the current listing or search, with
// names and paths exactly as the records hold them.
import { T } from './i18n.mjs';
import { itemName, itemFolder, itemTime } from './model.mjs';
import { exactSize } from './exact.mjs';

export function csvField(v) {
  v = String(v);
  return /[",\r\n]/.test(v) || /^\s|\s$/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v;
}
// A cell of text from the records (a name, a path): one that a spreadsheet
// would take for a formula (starting with =, +, -, @, a tab or a CR) gets a
// leading apostrophe, which spreadsheets show as text and do not evaluate.
export function csvCell(v) {
  v = String(v);
  return /^[=+\-@\t\r]/.test(v) ? '"\'' + v.replace(/"/g, '""') + '"' : csvField(v);
}
export function csvText(m, items) {
  const rows = [T.csvHead.map(csvField).join(',')];
  for (let i = 0; i < items.length; i++) {
    const c = items[i], dir = c < 0, d = ~c;
    rows.push(csvField(dir ? T.typeFolder : T.typeFile) + ',' + csvCell(itemName(m, c)) + ',' + csvCell(m.dirPath[itemFolder(m, c)]) +
      ',' + [exactSize(m, c), itemTime(m, c), dir ? m.totFiles[d] : ''].map(csvField).join(','));
  }
  return '\ufeff' + rows.join('\r\n') + '\r\n';
}
// A file name made of the text: no characters that file systems refuse.
export function csvFileName(base) {
  return (base.replace(/[\\\/:*?"<>|\u0000-\u001f]+/g, '_').replace(/^[\s.]+|[\s.]+$/g, '').slice(0, 80) || 'listing') + '.csv';
}
export function download(name, text) {
  const blob = new Blob([text], { type: 'text/csv;charset=utf-8' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(a.href); }, 30000);
}
