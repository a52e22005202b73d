// Trees written to disk and their pages made by ostrivel-cli, for the tests
// that read one page into another (comparing, the catalogue).
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, writeFileSync, utimesSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { templatePath } from './support.mjs';

export const cli = process.env.OSTRIVEL_CLI;
let usable = false;
try { accessSync(cli || '', constants.X_OK); usable = true; } catch { /* not built */ }
export const skipCli = usable ? false : 'ostrivel-cli is not part of this build';

const T0 = Date.UTC(2020, 4, 1, 8, 0, 0) / 1000;

// Writes { 'rel/path/name': size } under root (a key ending in "/" is an
// empty folder) and makes its page in out; returns the page's path.
export function snapshot(root, files, out, title) {
  mkdirSync(root, { recursive: true });
  for (const [rel, size] of Object.entries(files)) {
    const p = join(root, rel);
    if (rel.endsWith('/')) { mkdirSync(p, { recursive: true }); continue; }
    mkdirSync(dirname(p), { recursive: true });
    writeFileSync(p, Buffer.alloc(size, 0x61));
    utimesSync(p, T0, T0);
  }
  mkdirSync(out, { recursive: true });
  return execFileSync(cli, ['-q', '--template', templatePath, '-t', title, root, out], {
    env: { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', TZ: 'UTC' }, encoding: 'utf8',
  }).trim();
}

// The CSV that a click on the page's CSV button downloads.
export async function downloadCsv(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#csv').click()]);
  const path = await download.path();
  const { readFileSync } = await import('node:fs');
  return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8') };
}
export function csvRows(text) {
  return text.replace(/^\uFEFF/, '').split('\r\n').filter((l) => l).map((l) => l.split(','));
}
