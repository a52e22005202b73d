// template.html is made from src/ by the seal step and never edited by hand:
// the committed file must be exactly what src/ makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { build, bundle, scriptHash, sealedHash, templatePath } from '../tools/seal.mjs';

test('template.html is what the seal step makes from src/', () => {
  const made = build();
  assert.ok(readFileSync(templatePath, 'utf8') === made, 'run node tools/seal.mjs after editing src/ (never edit template.html)');
  assert.equal(sealedHash(made), scriptHash(made));
  assert.equal(made.split('<script').length, 2, 'one script element');
  assert.ok(made.startsWith('\ufeff'), 'the UTF-8 byte-order mark stays');
  assert.match(made, /<plaintext id="ostrivel-data" hidden>[^<]*$/, 'the data block stays last');
});

test('the bundler orders modules by their imports and refuses what it cannot bundle', () => {
  const files = (map) => (name) => {
    if (!(name in map)) throw new Error(`no ${name}`);
    return map[name];
  };
  const script = bundle(files({
    'main.mjs': "import { twice as two } from './b.mjs';\nimport { ONE } from './a.mjs';\nglobalThis.__seal = two(ONE);\n",
    'b.mjs': "import { ONE } from './a.mjs';\nexport function twice(x) { return 2 * x + ONE - 1; }\n",
    'a.mjs': 'export const ONE = 1;\n',
  }));
  assert.ok(script.indexOf('a.mjs') < script.indexOf('b.mjs') && script.indexOf('b.mjs') < script.indexOf('main.mjs'));
  new Function(script)();
  assert.equal(globalThis.__seal, 2);
  delete globalThis.__seal;
  const refused = [
    [{ 'main.mjs': 'export let x = 1;\n' }, /does not understand/],
    [{ 'main.mjs': "import * as a from './a.mjs';\n", 'a.mjs': '' }, /does not understand/],
    [{ 'main.mjs': "import { a } from './a.mjs';\n", 'a.mjs': "import { b } from './main.mjs';\nexport const a = 1;\n" }, /cycle/],
    [{ 'main.mjs': "const s = '</script>';\n" }, /HTML parser/],
  ];
  for (const [map, message] of refused) assert.throws(() => bundle(files(map)), message);
});
