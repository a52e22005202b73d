// Sizes as exact decimal text. The records may hold sizes beyond 2^53, where
// a number loses its last digits; the record's own digits are kept for what
// must be exact (the CSV, the byte counts in tooltips).
import { fileSizeDigits } from './model.mjs';

const EXACT_LIMIT = 9007199254740992; // 2^53

// The size of the item as decimal text: a file's digits as its record writes
// them; a folder's sum, added up exactly when it is too big for a number.
export function exactSize(m, code) {
  if (code >= 0) return m.fileSize[code] < EXACT_LIMIT ? String(m.fileSize[code]) : fileSizeDigits(m, code);
  const d = ~code;
  if (m.totSize[d] < EXACT_LIMIT) return String(m.totSize[d]);
  let sum = 0n;
  const stack = [d];
  while (stack.length) {
    const x = stack.pop();
    for (let f = m.fileStart[x]; f < m.fileStart[x + 1]; f++) sum += BigInt(fileSizeDigits(m, f) || '0');
    for (let k = m.childStart[x]; k < m.childStart[x + 1]; k++) stack.push(m.childList[k]);
  }
  return String(sum);
}
// The share that part takes of whole, between 0 and 1: a damaged record may
// give a folder a sum below what its files hold.
export function shareOf(part, whole) {
  if (!(whole > 0) || !(part > 0)) return 0;
  return Math.min(1, part / whole);
}
