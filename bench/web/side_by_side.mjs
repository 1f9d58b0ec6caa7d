// Gyrelle and a peer game measured side by side in one run of one headless
// Chromium, as a 390 x 844 phone at 3x with touch: the first visit's
// download, the first drawn frame, the main thread's time per frame over
// 20 s of play, and the frame rate with the CPU throttled 6x. Prints each
// figure for both games and their ratio.
// Usage: node bench/web/side_by_side.mjs GYRELLE_SITE PEER_SITE [SHOT_DIR]  (make bench-web runs it)
// (PLAY_SECONDS and THROTTLED_SECONDS change the lengths; BEFORE=SITE
// measures an earlier build of Gyrelle in the same run, as a column of its
// own; CHROMIUM_FLAGS replaces the GPU flag, --disable-gpu, with others, e.g.
// CHROMIUM_FLAGS="--use-angle=swiftshader --enable-unsafe-swiftshader" for
// a graphics path emulated on the CPU, as a machine without a GPU has.)

import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { serveCounting } from './serve.mjs';
import { gyrelle, hextris } from './games.mjs';
import { descendantsCpuMs } from './cpu.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// The browser tests' copy of playwright-core serves here too.
const { chromium } = createRequire(join(repo, 'tests/web/package.json'))('playwright-core');

const [gyrelleSite, peerSite, shotDir = join(repo, 'build/bench-web')] = process.argv.slice(2);
if (!gyrelleSite || !peerSite) {
  console.error('usage: side_by_side.mjs GYRELLE_SITE PEER_SITE [SHOT_DIR]');
  process.exit(2);
}
const PLAY_SECONDS = Number(process.env.PLAY_SECONDS || 20);
const THROTTLED_SECONDS = Number(process.env.THROTTLED_SECONDS || 10);
const THROTTLE = 6;
const STEP_MS = 100;
const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: process.env.MOBILE === '1',
};

// Installed before any of the page's own scripts: notes when the first
// drawing call reaches any canvas, the page's or a worker's (then puts the
// plain methods back, so play is not slowed), and counts animation frames.
function pageProbe() {
  const probe = (window.__bench = { firstDraw: null, frames: 0 });
  // A worker's first drawing call, in the page's time. Each worker starts
  // with `workerProbe` before its own script, whose relative imports still
  // resolve against its own address.
  const channel = new BroadcastChannel('gyrelle-bench-probe');
  channel.onmessage = (e) => {
    if (probe.firstDraw === null) probe.firstDraw = e.data - performance.timeOrigin;
  };
  function workerProbe(base) {
    const importScriptsPlain = self.importScripts;
    self.importScripts = (...urls) => importScriptsPlain(...urls.map((u) => new URL(u, base).href));
    const proto = self.OffscreenCanvasRenderingContext2D && OffscreenCanvasRenderingContext2D.prototype;
    if (!proto) return;
    const names = ['fillRect', 'drawImage', 'fill', 'stroke', 'fillText', 'putImageData'];
    const plain = names.map((n) => proto[n]);
    names.forEach((name, i) => {
      proto[name] = function (...args) {
        new BroadcastChannel('gyrelle-bench-probe').postMessage(performance.timeOrigin + performance.now());
        names.forEach((n, j) => { proto[n] = plain[j]; });
        return plain[i].apply(this, args);
      };
    });
  }
  const WorkerPlain = window.Worker;
  if (WorkerPlain) {
    window.Worker = function (url, options) {
      const address = new URL(url, location.href).href;
      const source = `(${workerProbe})(${JSON.stringify(address)});\nimportScripts(${JSON.stringify(address)});`;
      return new WorkerPlain(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })), options);
    };
  }
  const tick = () => {
    probe.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const patched = [];
  const done = () => {
    for (const [proto, name, original] of patched) proto[name] = original;
  };
  const watch = (proto, names) => {
    if (!proto) return;
    for (const name of names) {
      const original = proto[name];
      if (typeof original !== 'function') continue;
      patched.push([proto, name, original]);
      proto[name] = function (...args) {
        if (probe.firstDraw === null) {
          probe.firstDraw = performance.now();
          done();
        }
        return original.apply(this, args);
      };
    }
  };
  watch(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype,
        ['fillRect', 'drawImage', 'fill', 'stroke', 'fillText', 'putImageData']);
  watch(window.WebGLRenderingContext && WebGLRenderingContext.prototype, ['drawArrays', 'drawElements']);
  watch(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, ['drawArrays', 'drawElements']);
}

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Plays for `seconds` and returns the main thread's time per frame (the
// driver's page time taken off), the script time per frame and the frame rate.
async function playFor(page, cdp, game, touch, mem, seconds) {
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    const [frames, pictures] = await page.evaluate(`[window.__bench.frames, (${game.pictures})()]`);
    return { task: get('TaskDuration'), script: get('ScriptDuration'), frames, pictures };
  };
  const m0 = await metric();
  const cpu0 = descendantsCpuMs();
  const t0 = Date.now();
  let driverMs = 0;
  while (Date.now() - t0 < seconds * 1000) {
    const stepStart = Date.now();
    driverMs += await game.step(page, touch, mem);
    await sleep(Math.max(0, STEP_MS - (Date.now() - stepStart)));
  }
  const m1 = await metric();
  const cpu1 = descendantsCpuMs();
  const wall = (Date.now() - t0) / 1000;
  const frames = m1.frames - m0.frames;
  return {
    mainMs: ((m1.task - m0.task) * 1000 - driverMs) / frames,
    scriptMs: ((m1.script - m0.script) * 1000 - driverMs) / frames,
    fps: frames / wall,
    picturesPerSecond: (m1.pictures - m0.pictures) / wall,
    browserMs: (cpu1 - cpu0 - driverMs) / frames,
    driverMs,
    frames,
  };
}

async function measure(browser, game, root) {
  const server = await serveCounting(root);
  const context = await browser.newContext(PHONE);
  await context.addInitScript(pageProbe);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const touch = (type, p) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });

  await page.goto(server.url + game.query);
  await game.started(page);
  await page.waitForFunction(() => window.__bench.firstDraw !== null, null, { timeout: 30000 });
  const firstDraw = await page.evaluate(() => window.__bench.firstDraw);
  await game.enter(page, touch);
  const mem = {};
  await playFor(page, cdp, game, touch, mem, 2);  // settle in
  const play = await playFor(page, cdp, game, touch, mem, PLAY_SECONDS);
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: join(shotDir, game.name.toLowerCase() + '-play.png') });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
  await playFor(page, cdp, game, touch, mem, 1);
  const slow = await playFor(page, cdp, game, touch, mem, THROTTLED_SECONDS);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  // Whatever the page still fetches in the background (sounds, an offline copy).
  while (Date.now() - server.lastRequestAt() < 3000) await sleep(500);
  const bytes = server.bytes();
  const rawBytes = server.rawBytes();
  const requests = server.log.length;
  await context.close();
  await server.close();
  return { firstDraw, play, slow, bytes, rawBytes, requests, runs: mem.runs || 0, problems };
}

// A page of neither game, opened and closed first: a browser's first page
// pays for starting its own processes and threads (tens of milliseconds
// more before its first frame), which would fall on whichever game was
// measured first.
async function warmUp(browser) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await page.setContent('<canvas width="100" height="100"></canvas>');
  await page.evaluate(async () => {
    document.querySelector('canvas').getContext('2d').fillRect(0, 0, 50, 50);
    const worker = new Worker(URL.createObjectURL(new Blob(['postMessage(1)'], { type: 'text/javascript' })));
    await new Promise((ok) => { worker.onmessage = ok; });
    await new Promise((ok) => requestAnimationFrame(ok));
  });
  await context.close();
}

const gpuFlags = process.env.CHROMIUM_FLAGS !== undefined ? process.env.CHROMIUM_FLAGS.split(' ').filter(Boolean) : ['--disable-gpu'];
const args = ['--headless', ...gpuFlags, '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const profile = mkdtempSync(join(tmpdir(), 'gyrelle-bench-'));
const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args });
const beforeSite = process.env.BEFORE || '';
let ours, peer, earlier;
try {
  await warmUp(browser);
  if (beforeSite) earlier = await measure(browser, { ...gyrelle, name: 'Gyrelle-before' }, resolve(beforeSite));
  ours = await measure(browser, gyrelle, resolve(gyrelleSite));
  peer = await measure(browser, hextris, resolve(peerSite));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

const figures = [
  ['main thread per frame in play (ms)', (r) => r.play.mainMs, 2],
  ['  the driver\'s own page time, taken off (ms)', (r) => r.play.driverMs / r.play.frames, 2],
  ['frames per second in play', (r) => r.play.fps, 1],
  ['  pictures painted per second in play', (r) => r.play.picturesPerSecond, 1],
  ['browser CPU per frame, all processes (ms)', (r) => r.play.browserMs, 2],
  [`main thread per frame, CPU ${THROTTLE}x slower (ms)`, (r) => r.slow.mainMs, 2],
  [`frames per second, CPU ${THROTTLE}x slower`, (r) => r.slow.fps, 1],
  [`  pictures painted per second, CPU ${THROTTLE}x slower`, (r) => r.slow.picturesPerSecond, 1],
  ['first drawn frame (ms after navigation)', (r) => r.firstDraw, 0],
  ['first visit, every request, as served (MB)', (r) => r.bytes / 1e6, 3],
  ['  the same uncompressed (MB)', (r) => r.rawBytes / 1e6, 3],
  ['requests in the first visit', (r) => r.requests, 0],
];
const pad = (s, n) => String(s).padEnd(n);
const head = earlier ? pad('before', 10) : '';
console.log(`${pad('', 46)}${head}${pad(gyrelle.name, 10)}${pad(hextris.name, 10)}ratio`);
for (const [label, get, digits] of figures) {
  const a = get(ours), b = get(peer);
  const was = earlier ? pad(get(earlier).toFixed(digits), 10) : '';
  console.log(`${pad(label, 46)}${was}${pad(a.toFixed(digits), 10)}${pad(b.toFixed(digits), 10)}${(a / b).toFixed(2)}`);
}
console.log(`(runs restarted in play: ${gyrelle.name} ${ours.runs}, ${hextris.name} ${peer.runs}; screenshots in ${shotDir})`);
console.log(`(Chromium's graphics flags: ${gpuFlags.join(' ') || 'none'})`);
if (earlier) console.log(`(runs restarted in play before: ${earlier.runs})`);
for (const [who, r] of [[gyrelle.name, ours], [hextris.name, peer], ...(earlier ? [['before', earlier]] : [])])
  if (r.problems.length) console.log(`${who} page errors: ${r.problems.slice(0, 3).join(' | ')}`);
