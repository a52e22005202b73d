// Builds template.html from src/: the page's markup (src/page.html) with its
// ES modules (src/*.mjs) bundled into one inline script, and the page's
// Content-Security-Policy naming that script by its SHA-256, so that no markup
// that ever reached the page could run script of its own. A page opened from
// file:// cannot load module files, hence the bundle.
//
//   node tools/seal.mjs          write template.html
//   node tools/seal.mjs --check  exit 1 when template.html is not what src/ makes
//
// The bundle keeps each module in a function of its own, in dependency order.
// The modules use a small part of the module syntax, which is all that the
// bundler understands: `import { a, b as c } from './x.mjs';` and
// `export function|class|const name`. Exported bindings never change, so a
// module's exports can be handed over as plain values.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const templatePath = fileURLToPath(new URL('../template.html', import.meta.url));
const srcDir = new URL('../src/', import.meta.url);
const ENTRY = 'main.mjs';
const SHELL = 'page.html';
const SCRIPT_TAG = `<script type="module" src="${ENTRY}"></script>`;
const HASH_MARK = '@script-hash@';

// The hash covers the script's text as the browser sees it: line breaks
// normalized to LF, which is also what survives the program's CR LF output.
export function scriptHash(html) {
  const m = /<script>([\s\S]*?)<\/script>/.exec(html);
  if (!m) throw new Error('template.html has no inline script');
  const text = m[1].replace(/\r\n?/g, '\n');
  return 'sha256-' + createHash('sha256').update(text, 'utf8').digest('base64');
}

export function sealedHash(html) {
  const m = /script-src '(sha256-[^']+)'/.exec(html);
  return m ? m[1] : null;
}

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w-]+\.mjs)';[ \t]*$/gm;
const EXPORT = /^export (function|class|const) ([A-Za-z_$][\w$]*)/gm;
const varName = (file) => '__' + file.replace(/\.mjs$/, '').replace(/-/g, '_');

// One module as a function that returns its exports.
function wrapModule(file, text) {
  const deps = [];
  let body = text.replace(IMPORT, (_, names, from) => {
    deps.push(from);
    const list = names.split(',').map((n) => n.trim()).filter(Boolean).map((n) => {
      const m = /^([\w$]+)(?:\s+as\s+([\w$]+))?$/.exec(n);
      if (!m) throw new Error(`${file}: cannot bundle the import of ${JSON.stringify(n)}`);
      return m[2] ? `${m[1]}: ${m[2]}` : m[1];
    });
    return `const { ${list.join(', ')} } = ${varName(from)};`;
  });
  const names = [];
  body = body.replace(EXPORT, (_, kind, name) => { names.push(name); return `${kind} ${name}`; });
  const stray = /^\s*(import|export)\b.*$/m.exec(body);
  if (stray) throw new Error(`${file}: the bundler does not understand ${JSON.stringify(stray[0].trim())}`);
  const code = `const ${varName(file)} = (function () {\n${body.replace(/\s+$/, '')}\n`
    + (names.length ? `return { ${names.join(', ')} };\n` : '') + '})();\n';
  return { deps, code };
}

// The modules reachable from the entry, each after the ones it imports.
export function bundle(read = (file) => readFileSync(new URL(file, srcDir), 'utf8')) {
  const done = new Map(), visiting = new Set();
  const visit = (file) => {
    if (done.has(file)) return;
    if (visiting.has(file)) throw new Error(`import cycle through ${file}`);
    visiting.add(file);
    const mod = wrapModule(file, read(file));
    for (const dep of mod.deps) visit(dep);
    visiting.delete(file);
    done.set(file, `// ---------------------------------------------------------------- ${file}\n${mod.code}`);
  };
  visit(ENTRY);
  const script = "(function () {\n'use strict';\n\n" + [...done.values()].join('\n') + '})();\n';
  // Inside a script element these would end it or change how it is read.
  const unsafe = /<\/script|<!--|<script/i.exec(script);
  if (unsafe) throw new Error(`the script holds ${JSON.stringify(unsafe[0])}, which the HTML parser would act on`);
  return script;
}

// The whole template, as the files under src/ make it.
export function build() {
  const shell = readFileSync(new URL(SHELL, srcDir), 'utf8');
  if (shell.split(SCRIPT_TAG).length !== 2) throw new Error(`${SHELL} must hold ${SCRIPT_TAG} once`);
  if (shell.split(HASH_MARK).length !== 2) throw new Error(`${SHELL} must hold ${HASH_MARK} once`);
  const html = shell.replace(SCRIPT_TAG, () => '<script>\n' + bundle() + '</script>');
  return html.replace(HASH_MARK, () => scriptHash(html));
}

function main() {
  const want = build();
  let have = null;
  try { have = readFileSync(templatePath, 'utf8'); } catch { /* not there yet */ }
  if (process.argv.includes('--check')) {
    if (have !== want) {
      console.error('template.html is not what src/ makes; run node tools/seal.mjs (edit src/, never template.html)');
      process.exit(1);
    }
    return;
  }
  if (have !== want) writeFileSync(templatePath, want);
  console.log(sealedHash(want));
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
