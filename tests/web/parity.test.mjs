// The WebAssembly build under node against the native build, without a browser: the recorded
// runs verify, and every value the game stores comes out the same along them and along
// random runs (WebAssembly's long double is not x87's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { NATIVE_PARITY, NODE_PARITY, SOURCE_DIR } from './harness.mjs';

const replays = readdirSync(join(SOURCE_DIR, 'tests/replays'))
  .filter((name) => name.endsWith('.replay'))
  .map((name) => join(SOURCE_DIR, 'tests/replays', name));

const native = (...args) => execFileSync(NATIVE_PARITY, args, { encoding: 'utf8' });
const inNode = (...args) => execFileSync(process.execPath, ['--no-experimental-fetch', NODE_PARITY, ...args],
  { encoding: 'utf8', maxBuffer: 64 << 20 });

test('the recorded runs verify in the WebAssembly build', () => {
  const out = inNode('verify', ...replays);
  assert.equal(out.split('\n').filter((line) => line.endsWith(': replay matches')).length, replays.length, out);
});

test('the game stores the same values natively and in WebAssembly', async (t) => {
  const cases = [
    ['along the recorded runs', ['trace', ...replays]],
    ['along random runs', ['soak', '2027', '20']],
    ['for every value the generator gives', ['draws']],
  ];
  for (const [name, args] of cases) {
    await t.test(name, () => {
      const expected = native(...args);
      assert.ok(expected.length > 0);
      assert.equal(inNode(...args), expected);
    });
  }
});
