// The page's modules as the page loads them: index.html names every module
// the page's two entry points import, however deep, so that the browser
// fetches them side by side; one it does not name still works, found only
// once the module importing it is in, a round trip later on a phone's
// network, so nothing else would notice. Plain files, read under node.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const shell = resolve(dirname(fileURLToPath(import.meta.url)), '../../src/backends/web/shell');
const page = readFileSync(join(shell, 'index.html'), 'utf8');

// The modules `file` imports, directly: their names in js/.
function importsOf(file) {
  const source = readFileSync(join(shell, 'js', file), 'utf8');
  return [...source.matchAll(/^import\b[^;]*?\bfrom '\.\/([\w.]+)';/gms)].map((m) => m[1]);
}

function reachable(entries) {
  const seen = new Set();
  const walk = (file) => {
    if (seen.has(file)) return;
    assert.ok(existsSync(join(shell, 'js', file)), `${file} is imported but is not in js/`);
    seen.add(file);
    for (const next of importsOf(file)) walk(next);
  };
  entries.forEach(walk);
  return seen;
}

test('the page names every module it loads, and loads only modules it has', () => {
  const entries = [...page.matchAll(/<script type="module"[^>]*\bsrc="js\/([\w.]+)"/g)].map((m) => m[1]);
  assert.deepEqual(entries.sort(), ['boot.js', 'loads.js']);
  const preloaded = new Set([...page.matchAll(/<link rel="modulepreload" href="js\/([\w.]+)">/g)].map((m) => m[1]));
  const needed = [...reachable(entries)].filter((file) => !entries.includes(file)).sort();
  assert.deepEqual(needed.filter((file) => !preloaded.has(file)), [], 'imported but not preloaded');
  assert.deepEqual([...preloaded].filter((file) => !needed.includes(file)), [], 'preloaded but never imported');
  // The painting worker shares the page's modules, which the page has fetched by then.
  for (const file of reachable(['paint_worker.js'])) assert.ok(file === 'paint_worker.js' || needed.includes(file), file);
});
