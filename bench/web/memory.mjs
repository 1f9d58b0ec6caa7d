// Where a game's renderer memory goes over long play: plays it as
// side_by_side.mjs does and, at the end of each minute, takes one of
// Chromium's memory dumps and prints the page's renderer by allocator
// (the script engine's young and old heaps, the page objects' collected
// heap, malloc, canvases, array buffers with the module's memory), its
// PSS, and how many canvases the page has made. With SAMPLE=SECONDS it
// instead samples what the page's script allocates over that long and
// prints the call paths that allocate most: what the script lets go of
// each frame is what makes the engine grow its young heap, step by step.
// With GC=1 each minute's figures follow a full collection, so what stays
// apart from them is garbage not yet collected.
// Usage: node bench/web/memory.mjs gyrelle|hextris SITE [MINUTES]

import { resolve } from 'node:path';
import { launchChromium, PHONE } from './chromium.mjs';
import { serveCounting } from './serve.mjs';
import { gyrelle, hextris, playSteps } from './games.mjs';
import { memoryOf } from './processes.mjs';

const [which, site, minutes = '10'] = process.argv.slice(2);
const game = { gyrelle, hextris }[which];
if (!game || !site) {
  console.error('usage: memory.mjs gyrelle|hextris SITE [MINUTES]');
  process.exit(2);
}
const browser = await launchChromium();
const browserCdp = await browser.newBrowserCDPSession();
const server = await serveCounting(resolve(site));
const context = await browser.newContext(PHONE);
await context.addInitScript(() => {
  window.__canvasesMade = 0;
  const create = Document.prototype.createElement;
  Document.prototype.createElement = function (name, ...rest) {
    if (String(name).toLowerCase() === 'canvas') window.__canvasesMade++;
    return create.call(this, name, ...rest);
  };
});
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
const touch = (type, p) =>
  cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });
await page.goto(server.url + game.query);
await game.started(page);
await game.enter(page, touch);
const mem = {};

// The allocators of every process in one memory dump, by process id: name -> bytes.
async function memoryDump() {
  const events = [];
  const collect = (e) => events.push(...e.value);
  browserCdp.on('Tracing.dataCollected', collect);
  await browserCdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['disabled-by-default-memory-infra'], memoryDumpConfig: { triggers: [] } },
  });
  await browserCdp.send('Tracing.requestMemoryDump', { levelOfDetail: 'detailed' });
  const complete = new Promise((ok) => browserCdp.once('Tracing.tracingComplete', ok));
  await browserCdp.send('Tracing.end');
  await complete;
  browserCdp.off('Tracing.dataCollected', collect);
  const byProcess = new Map();
  for (const e of events) {
    const allocators = e.ph === 'v' && e.args && e.args.dumps && e.args.dumps.allocators;
    if (!allocators) continue;
    const sizes = new Map();
    for (const [name, a] of Object.entries(allocators)) if (a.attrs && a.attrs.size) sizes.set(name, parseInt(a.attrs.size.value, 16));
    byProcess.set(e.pid, sizes);
  }
  return byProcess;
}

const COLUMNS = [
  ['young heap', 'v8/main/heap/new_space'], ['old heap', 'v8/main/heap/old_space'], ['page objects', 'blink_gc'],
  ['malloc', 'malloc'], ['canvases', 'canvas'], ['array buffers', 'partition_alloc/partitions/array_buffer'],
];

async function everyMinute() {
  console.log(['minute', 'PSS', 'anonymous', 'file', 'shared', ...COLUMNS.map(([label]) => label), 'canvases made'].join('\t'));
  for (let minute = 1; minute <= Number(minutes); minute++) {
    await playSteps(page, game, touch, mem, 60);
    if (process.env.GC === '1') await cdp.send('HeapProfiler.collectGarbage');
    const dump = await memoryDump();
    // The page's renderer: the one with the most malloc (the tracing buffer aside, the others are small).
    const [pid, sizes] = [...dump].sort((a, b) => (b[1].get('malloc') || 0) - (a[1].get('malloc') || 0))[0];
    const made = await page.evaluate(() => window.__canvasesMade);
    const mb = (bytes) => ((bytes || 0) / 1e6).toFixed(1);
    const m = memoryOf(pid) || {};
    console.log([minute, mb(m.pss), mb(m.anon), mb(m.file), mb(m.shmem), ...COLUMNS.map(([, name]) => mb(sizes.get(name))), made]
      .join('\t'));
  }
}

async function sampleAllocations(seconds) {
  await playSteps(page, game, touch, mem, 10);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.startSampling',
                 { samplingInterval: 4096, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  await playSteps(page, game, touch, mem, seconds);
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const byPath = new Map();
  const walk = (node, path) => {
    const f = node.callFrame;
    const here = [...path, `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`];
    if (node.selfSize) {
      const key = here.slice(-3).reverse().join(' < ');
      byPath.set(key, (byPath.get(key) || 0) + node.selfSize);
    }
    for (const child of node.children) walk(child, here);
  };
  walk(profile.head, []);
  const total = [...byPath.values()].reduce((a, b) => a + b, 0);
  console.log(`allocated in ${seconds} s of play: ${(total / 1e6).toFixed(1)} MB (${(total / seconds / 60e3).toFixed(1)} KB a frame)`);
  for (const [path, bytes] of [...byPath].sort((a, b) => b[1] - a[1]).slice(0, 20))
    console.log(`${(bytes / 1e6).toFixed(2).padStart(8)} MB  ${path}`);
}

try {
  if (process.env.SAMPLE) await sampleAllocations(Number(process.env.SAMPLE));
  else await everyMinute();
} finally {
  await browser.close();
  await server.close();
}
