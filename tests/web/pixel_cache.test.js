// The painter's kept canvases: under their budget of pixels the least
// recently used go first, and whatever goes gives its pixels back at once,
// since a dropped canvas otherwise holds them until the collector runs.
// Plain JavaScript, so it runs under node with stand-ins for the canvases.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The page's module as it is (it imports nothing), though its folder is no node package.
const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const source = readFileSync(join(repo, 'src/backends/web/shell/js/pixel_cache.js'), 'utf8');
const { PixelCache, CanvasPool, canvasPool } = await import('data:text/javascript,' + encodeURIComponent(source));

const canvas = (w, h) => ({ width: w, height: h });
const bitmap = (w, h) => ({ width: w, height: h, closed: false, close() { this.closed = true; } });

test('the least recently used go first, and give their pixels back', () => {
  const cache = new PixelCache(300);
  const a = canvas(10, 10), b = canvas(10, 10), c = canvas(10, 10), d = bitmap(10, 10);
  cache.set('a', a);
  cache.set('b', b);
  cache.set('c', c);
  assert.equal(cache.get('a'), a);  // now the most recently used
  cache.set('d', d);                // 400 pixels: b, the oldest, goes
  assert.deepEqual([cache.has('a'), cache.has('b'), cache.has('c'), cache.has('d')], [true, false, true, true]);
  assert.deepEqual([b.width, b.height], [0, 0]);
  assert.equal(cache.pixels, 300);
  cache.delete('d');
  assert.ok(d.closed, 'a bitmap let go is closed');
  assert.equal(cache.pixels, 200);
});

test('the newest stays whatever its size, and a key set again replaces what it held', () => {
  const cache = new PixelCache(100, (t) => t.canvas);
  const small = { canvas: canvas(5, 5) }, huge = { canvas: canvas(50, 50) };
  cache.set('small', small);
  cache.set('huge', huge);
  assert.deepEqual([cache.has('small'), cache.get('huge')], [false, huge]);
  assert.equal(small.canvas.width, 0);
  const again = { canvas: canvas(4, 4) };
  cache.set('huge', again);
  assert.equal(huge.canvas.width, 0);
  assert.deepEqual([cache.size, cache.pixels], [1, 16]);
});

test('a canvas let go is made again at its new size rather than a new one made', () => {
  const cache = new PixelCache(100);
  const old = canvas(10, 10);
  cache.set('old', old);
  cache.set('new', canvas(10, 10));  // old goes to the shared pool
  assert.ok(canvasPool.free.includes(old));

  let made = 0;
  const pool = new CanvasPool((w, h) => { made++; return canvas(w, h); }, 2);
  const [a, b, c] = [pool.take(3, 4), pool.take(5, 6), pool.take(7, 8)];
  assert.equal(made, 3);
  pool.give(a);
  pool.give(b);
  pool.give(c);  // past the limit: only emptied
  assert.deepEqual([c.width, c.height, pool.free.length], [0, 0, 2]);
  const again = pool.take(20, 30);
  assert.ok(again === b && made === 3, 'the last let go is taken first');
  assert.deepEqual([again.width, again.height], [20, 30]);
});
