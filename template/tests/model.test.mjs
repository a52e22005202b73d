// The model's orders, run directly in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseRecords } from '../src/parser.mjs';
import { sortItems, listingItems, itemName } from '../src/model.mjs';

test('a listing longer than 200,000 items sorts by name without the collation', () => {
  const count = 200001;
  const names = Array.from({ length: count }, (_, i) => `n${String((i * 7919) % count).padStart(6, '0')}`);
  const line = 'D.p(["C:/Big*0*-"' + names.map((n) => `,"${n}*1*2020/1/1 0:00:00"`).join('') + `,${count},""])\n`;
  const m = parseRecords([line], count);
  const sorted = sortItems(m, listingItems(m, 0), 'name', false, false, () => 0);
  const shown = Array.from(sorted, (code) => itemName(m, code));
  assert.deepEqual(shown, names.slice().sort());
  const back = sortItems(m, listingItems(m, 0), 'name', true, false, () => 0);
  assert.equal(itemName(m, back[0]), names.slice().sort()[count - 1]);
});
