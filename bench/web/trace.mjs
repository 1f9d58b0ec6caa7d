// Where a game's frames go: plays it as side_by_side.mjs does, records a
// Chromium trace of a few seconds of play and prints, per thread, the time
// each kind of trace event spent by itself (its children taken off), per
// frame. The renderer's main thread is what side_by_side.mjs weighs.
// Usage: node bench/web/trace.mjs gyrelle|hextris|plain SITE [SECONDS]
// (EXTRA_ARGS adds Chromium flags, e.g. EXTRA_ARGS="--use-angle=swiftshader";
// QUERY adds to Gyrelle's page address, e.g. QUERY="&renderer=2d"; CATEGORIES
// adds trace categories, comma-separated; TRACE_OUT=FILE keeps the trace, for
// chrome://tracing or Perfetto.)

import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { serveCounting } from './serve.mjs';
import { gyrelle, hextris } from './games.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(join(repo, 'tests/web/package.json'))('playwright-core');

const [which, site, seconds = '5'] = process.argv.slice(2);
// Any other page: opened and left to run, untouched.
const plain = { name: 'page', query: '', started: (page) => page.waitForTimeout(1000), enter: async () => {},
                step: async () => 0 };
const game = { gyrelle, hextris, plain }[which];
if (!game || !site) {
  console.error('usage: trace.mjs gyrelle|hextris|plain SITE [SECONDS]');
  process.exit(2);
}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'],
                                  { encoding: 'utf8' }).trim();
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', ...(process.env.EXTRA_ARGS || '').split(' ').filter(Boolean)];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
const server = await serveCounting(resolve(site));
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true });
await context.addInitScript(() => {
  const probe = (window.__bench = { frames: 0 });
  const tick = () => {
    probe.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
const page = await context.newPage();
page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') console.log('page:', m.text()); });
const cdp = await context.newCDPSession(page);
const touch = (type, p) =>
  cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });
await page.goto(server.url + game.query + (process.env.QUERY || ''));
await game.started(page);
await game.enter(page, touch);
const mem = {};
const t0 = Date.now();
while (Date.now() - t0 < 2000) {
  await game.step(page, touch, mem);
  await sleep(100);
}

const events = [];
cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
const finished = new Promise((ok) => cdp.once('Tracing.tracingComplete', ok));
await cdp.send('Tracing.start', {
  transferMode: 'ReportEvents',
  traceConfig: {
    includedCategories: ['toplevel', 'blink', 'cc', 'gpu', 'viz', 'v8', 'devtools.timeline',
                         'disabled-by-default-devtools.timeline', 'benchmark', 'blink.console',
                         ...(process.env.CATEGORIES || '').split(',').filter(Boolean)],
  },
});
const f0 = await page.evaluate(() => window.__bench.frames);
const t1 = Date.now();
while (Date.now() - t1 < Number(seconds) * 1000) {
  await game.step(page, touch, mem);
  await sleep(100);
}
const frames = (await page.evaluate(() => window.__bench.frames)) - f0;
await cdp.send('Tracing.end');
await finished;
await context.close();
await server.close();
await browser.close();

if (process.env.TRACE_OUT) writeFileSync(process.env.TRACE_OUT, JSON.stringify({ traceEvents: events }));

// Thread names, then each thread's complete events nested by time: self time per name.
const names = new Map();
for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(e.pid + ':' + e.tid, e.args.name);
const byThread = new Map();
for (const e of events) {
  const key = e.pid + ':' + e.tid;
  if (!byThread.has(key)) byThread.set(key, []);
  // THREAD_TIME=1: the thread's own CPU time, which a loaded machine's waits do not inflate.
  const cpu = process.env.THREAD_TIME === '1';
  if (e.ph === 'X' && e.dur !== undefined) {
    if (!cpu) byThread.get(key).push({ name: e.name, ts: e.ts, end: e.ts + e.dur });
    else if (e.tts !== undefined && e.tdur !== undefined) byThread.get(key).push({ name: e.name, ts: e.tts, end: e.tts + e.tdur });
  } else if (e.ph === 'B' || e.ph === 'E') {
    const ts = cpu ? e.tts : e.ts;
    if (ts !== undefined) byThread.get(key).push({ ph: e.ph, name: e.name, ts });
  }
}
console.log(`${which}: ${frames} frames in ${seconds} s (${(frames / Number(seconds)).toFixed(1)} fps); ms per frame`);
const report = [];
for (const [key, list] of byThread) {
  // B/E pairs to complete events.
  const open = [];
  const complete = [];
  for (const e of list.sort((a, b) => a.ts - b.ts)) {
    if (e.ph === 'B') open.push(e);
    else if (e.ph === 'E') {
      const b = open.pop();
      if (b) complete.push({ name: b.name, ts: b.ts, end: e.ts });
    } else complete.push(e);
  }
  complete.sort((a, b) => a.ts - b.ts || b.end - a.end);
  const self = new Map();
  const stack = [];
  let busy = 0;
  for (const e of complete) {
    while (stack.length && stack[stack.length - 1].end <= e.ts) stack.pop();
    const parent = stack[stack.length - 1];
    const d = e.end - e.ts;
    if (parent) self.set(parent.name, (self.get(parent.name) || 0) - d);
    else busy += d;
    self.set(e.name, (self.get(e.name) || 0) + d);
    stack.push(e);
  }
  if (busy / 1000 / frames < 0.05) continue;
  report.push({ thread: names.get(key) || key, busy, self });
}
report.sort((a, b) => b.busy - a.busy);
for (const r of report) {
  console.log(`\n${r.thread}: busy ${(r.busy / 1000 / frames).toFixed(2)}`);
  const top = [...r.self.entries()].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.TOP || 12));
  for (const [name, us] of top) if (us / 1000 / frames >= 0.01) console.log(`  ${(us / 1000 / frames).toFixed(3).padStart(7)}  ${name}`);
}
