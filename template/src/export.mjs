// The CSV export: one row per item of the current listing or search, with
// names and paths exactly as the records hold them.
import { T } from './i18n.mjs';
import { itemName, itemFolder, itemSize, itemTime } from './model.mjs';

export function csvField(v) {
  v = String(v);
  return /[",\r\n]/.test(v) || /^\s|\s$/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v;
}
export function csvText(m, items) {
  const rows = [T.csvHead.map(csvField).join(',')];
  for (let i = 0; i < items.length; i++) {
    const c = items[i], dir = c < 0, d = ~c;
    rows.push([
      dir ? T.typeFolder : T.typeFile, itemName(m, c), m.dirPath[itemFolder(m, c)], itemSize(m, c), itemTime(m, c),
      dir ? m.totFiles[d] : ''
    ].map(csvField).join(','));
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
