// What the page says when its data is not what it should be: a damaged block
// (what was expected, what was read), a link to a folder that is not there.
import { ZH, fmtInt } from './i18n.mjs';
import { $, el } from './dom.mjs';
import { visibleName } from './names.mjs';

const T = ZH ? {
  damaged: '此页面的数据已损坏，下面显示的是能读到的部分',
  counts: (f, d, rf, rd) => '页面头部写明 ' + f + ' 个文件、' + d + ' 个文件夹，实际读到 ' + rf + ' 个文件、' + rd + ' 个文件夹。',
  cut: '数据在中途结束（缺少最后的标题行），之后的记录已丢失。',
  badLinks: (n) => n + ' 个子文件夹序号超出范围（例如负数或不存在的序号），已忽略；这些文件夹按路径归入上级。',
  noRoot: (want, got) => '缺少根文件夹自己的记录：应为“' + want + '”，第一条记录却是“' + got + '”。',
  sums: (n) => n + ' 个文件夹记录的大小合计小于其中文件之和，已按文件大小计算。',
  unknownLink: (h) => '此快照中没有链接“' + h + '”所指的文件夹，现显示根文件夹。',
  badLink: (h) => '链接“' + h + '”不是有效的文件夹地址，现显示根文件夹。',
  localTime: '所有时间均为生成快照的那台计算机上的本地时间'
} : {
  damaged: 'The data of this page is damaged; what could be read is shown below',
  counts: (f, d, rf, rd) => 'The header says ' + f + ' files in ' + d + ' folders; ' + rf + ' files in ' + rd + ' folders could be read.',
  cut: 'The data ends early (its closing title line is missing); the records after the cut are lost.',
  badLinks: (n) => n + (n === 1 ? ' subfolder index is' : ' subfolder indices are') + ' out of range (negative or past the last folder) and ignored; such folders are placed by their paths.',
  noRoot: (want, got) => 'The root folder\u2019s own record is missing: expected \u201c' + want + '\u201d, the first record is \u201c' + got + '\u201d.',
  sums: (n) => n + (n === 1 ? ' folder gives' : ' folders give') + ' a size sum below its files\u2019 sizes; the files\u2019 sizes are used.',
  unknownLink: (h) => 'There is no folder at \u201c' + h + '\u201d in this snapshot; the root is shown.',
  badLink: (h) => 'The link \u201c' + h + '\u201d is not a valid folder address; the root is shown.',
  localTime: 'All times are local to the machine that made the snapshot'
};
export const TIME_NOTE = T.localTime;

// The root's record is missing when the first record names a folder below the
// root (the reader found the root's text and more after it, or, where the
// records write the root otherwise, the path shows it).
function rootMissing(m, root) {
  if (m.rootRecord !== null && m.rootRecord !== undefined) return !m.rootRecord;
  const p = m.dirPath[0];
  if (!root || p === root) return false;
  const base = root.endsWith('/') ? root : root + '/';
  return p.length > base.length && p.startsWith(base);
}

// The sentences that say what is wrong with the block, none when it is sound.
export function damageReport(m, meta) {
  const out = [];
  const isNum = (s) => /^\d+$/.test(s);
  if (isNum(meta.files) && isNum(meta.dirs) && (+meta.files !== m.nf || +meta.dirs !== m.nd)) {
    out.push(T.counts(fmtInt(meta.files), fmtInt(meta.dirs), fmtInt(m.nf), fmtInt(m.nd)));
  }
  if (meta.cut) out.push(T.cut);
  if (rootMissing(m, meta.root)) out.push(T.noRoot(visibleName(meta.root), visibleName(m.dirPath[0])));
  if (m.badLinks) out.push(T.badLinks(fmtInt(m.badLinks)));
  if (m.sumsFixed) out.push(T.sums(fmtInt(m.sumsFixed)));
  return out;
}
// Shows the report at the top of the page.
export function showDamage(lines) {
  const box = $('damage');
  box.textContent = '';
  box.hidden = !lines.length;
  if (!lines.length) return;
  box.appendChild(el('strong', '', T.damaged));
  const list = el('ul');
  for (const line of lines) list.appendChild(el('li', '', line));
  box.appendChild(list);
}
// Says that the hash led to no folder (null clears the message).
export function showLinkProblem(hash) {
  const box = $('linknote');
  if (hash === null) { box.hidden = true; box.textContent = ''; return; }
  let bad = false;
  try { hash.replace(/^#\/?/, '').split('/').forEach(decodeURIComponent); } catch (e) { bad = true; }
  box.textContent = bad ? T.badLink(hash) : T.unknownLink(visibleName(safeDecode(hash)));
  box.hidden = false;
}
function safeDecode(h) { try { return decodeURIComponent(h); } catch (e) { return h; } }
