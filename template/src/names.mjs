// Names and paths as the records write them, and as the page shows them.
//
// A record writes "&" as "&amp;"; on POSIX, where a name may hold any
// character but "/" and NUL, it also writes "&quot;" for a double quote,
// "&lt;" and "&gt;", and a numeric reference "&#N;" for "\", line breaks and
// the other control characters. The page decodes exactly these (and "&#xH;")
// after the record is split into its entries, so that no decoded character can
// change how a record reads; any other "&" stays as written.
import { AMP, QUOTE, HASH, SEMICOLON, LESS, GREATER, DIGIT_0, CAPITAL_X, LOWER_A, LOWER_F, LOWER_X, SPACE, DEL, isDigit } from './chars.mjs';

const NAMED = [['amp;', AMP], ['quot;', QUOTE], ['lt;', LESS], ['gt;', GREATER]];
const MAX_DIGITS = 7; // "&#1114111;"
const CONTROL_PICTURES = 0x2400, DEL_PICTURE = 0x2421;

function hexValue(c) {
  if (isDigit(c)) return c - DIGIT_0;
  const l = c | 0x20; // lower case
  return l >= LOWER_A && l <= LOWER_F ? l - LOWER_A + 10 : -1;
}

// For the "&" at text[k], with the name ending at end: the reference there as
// code point * 16 + its length in code units, or -1 when no reference that
// the records write starts there.
export function referenceAt(text, k, end) {
  for (let i = 0; i < NAMED.length; i++) {
    const name = NAMED[i][0];
    if (k + 1 + name.length <= end && text.startsWith(name, k + 1)) return NAMED[i][1] * 16 + name.length + 1;
  }
  if (text.charCodeAt(k + 1) !== HASH) return -1;
  let j = k + 2, base = 10;
  const x = text.charCodeAt(j);
  if (x === LOWER_X || x === CAPITAL_X) { base = 16; j++; }
  const first = j;
  let v = 0;
  for (; j < end && j - first <= MAX_DIGITS; j++) {
    const c = text.charCodeAt(j), d = base === 16 ? hexValue(c) : isDigit(c) ? c - DIGIT_0 : -1;
    if (d < 0) break;
    v = v * base + d;
  }
  if (j === first || j - first > MAX_DIGITS || j >= end || text.charCodeAt(j) !== SEMICOLON) return -1;
  if (v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return -1;
  return v * 16 + (j + 1 - k);
}
export function referenceChar(ref) { return ref >> 4; }
export function referenceLength(ref) { return ref & 15; }

// The name as it is on disk.
export function decodeName(s) {
  let k = s.indexOf('&');
  if (k < 0) return s;
  // Joined, not added up: the text comes out flat, as the tree's string work wants it.
  const parts = [];
  let from = 0;
  for (; k >= 0; k = s.indexOf('&', k)) {
    const ref = referenceAt(s, k, s.length);
    if (ref < 0) { k++; continue; }
    parts.push(s.slice(from, k), String.fromCodePoint(referenceChar(ref)));
    k += referenceLength(ref);
    from = k;
  }
  parts.push(s.slice(from));
  return parts.join('');
}

// Control characters show as their pictures (U+2400 to U+241F, U+2421 for
// DEL); the names themselves keep them.
const CONTROL = /[\u0000-\u001f\u007f]/;
const CONTROLS = /[\u0000-\u001f\u007f]/g;
export function isControl(c) { return c < SPACE || c === DEL; }
export function controlPicture(c) { return c === DEL ? DEL_PICTURE : CONTROL_PICTURES + c; }
export function hasControl(s) { return CONTROL.test(s); }
export function visibleName(s) {
  return hasControl(s) ? s.replace(CONTROLS, (c) => String.fromCharCode(controlPicture(c.charCodeAt(0)))) : s;
}
