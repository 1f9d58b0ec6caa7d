// Gyrelle and a peer game measured side by side in one run of one headless
// Chromium, as a 390 x 844 phone at 3x with touch, for what a phone pays:
// the CPU of every browser process per frame in play (the page's main
// thread, its workers and compositor, the GPU process's compositing, the
// browser itself), pictures painted per second, the frame rate with the
// CPU throttled 6x (Gyrelle painting in the page then, as every iPhone's
// engine does, since the throttle slows only the page's main thread), the
// first drawn frame as the median of cold loads in alternating order, the
// bytes served before the first picture and over the first visit, and the
// renderer's memory over minutes of play. Beside them, the floor: a bare
// page that only fills a canvas of Gyrelle's size each frame. Then both
// games again in WebKit, the engine of every iPhone browser (webkit.mjs):
// the CPU of all its processes per frame, and the frame and picture rates.
// Every name but loopback resolves to nothing, for both games alike.
// Prints each figure for both games, their ratio, and the goals met.
// Usage: node bench/web/side_by_side.mjs GYRELLE_SITE PEER_SITE [SHOT_DIR]  (make bench-web runs it)
// (PLAY_SECONDS, THROTTLED_SECONDS, COLD_LOADS and MEMORY_MINUTES change the
// lengths (MEMORY_MINUTES=0 leaves memory out); BEFORE=SITE measures an
// earlier build of Gyrelle in the same run, as a column of its own;
// CHROMIUM_FLAGS replaces the GPU flag, --disable-gpu, with others, e.g.
// CHROMIUM_FLAGS="--use-angle=swiftshader --enable-unsafe-swiftshader" for
// a graphics path emulated on the CPU, as a machine without a GPU has.
// WEBKIT=0 leaves WebKit out; WEBKIT_GL=1 lets WebKit composite with its
// GL emulated on the CPU rather than paint without compositing.)

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveCounting } from './serve.mjs';
import { gyrelle, hextris, playSteps } from './games.mjs';
import { busiestRenderer, cpuBetween, cpuSnapshot, memoryOf } from './processes.mjs';
import { measureWebKit, webkitMissing } from './webkit.mjs';
import { launchChromium, PHONE } from './chromium.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

const [gyrelleSite, peerSite, shotDir = join(repo, 'build/bench-web')] = process.argv.slice(2);
if (!gyrelleSite || !peerSite) {
  console.error('usage: side_by_side.mjs GYRELLE_SITE PEER_SITE [SHOT_DIR]');
  process.exit(2);
}
const PLAY_SECONDS = Number(process.env.PLAY_SECONDS || 20);
const THROTTLED_SECONDS = Number(process.env.THROTTLED_SECONDS || 10);
const COLD_LOADS = Number(process.env.COLD_LOADS || 10);
const MEMORY_MINUTES = Number(process.env.MEMORY_MINUTES ?? 10);
const THROTTLE = 6;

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
    if (importScriptsPlain) self.importScripts = (...urls) => importScriptsPlain(...urls.map((u) => new URL(u, base).href));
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
      // A module worker's own imports resolve against its address whichever way it is started.
      const start = options && options.type === 'module' ? 'import' : 'importScripts';
      const source = `(${workerProbe})(${JSON.stringify(address)});\n${start}(${JSON.stringify(address)});`;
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

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Plays for `seconds` and returns, per frame, the main thread's time (the
// driver's page time taken off), every browser process's CPU by kind of
// work (the driver's time taken off the page's main thread), and the frame
// and picture rates.
async function playFor(page, cdp, game, touch, mem, seconds) {
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    const [frames, pictures] = await page.evaluate(`[window.__bench.frames, (${game.pictures})()]`);
    return { task: get('TaskDuration'), frames, pictures };
  };
  const m0 = await metric();
  const cpu0 = cpuSnapshot();
  const t0 = Date.now();
  const driverMs = await playSteps(page, game, touch, mem, seconds);
  const m1 = await metric();
  const cpu = cpuBetween(cpu0, cpuSnapshot());
  const wall = (Date.now() - t0) / 1000;
  const frames = m1.frames - m0.frames;
  const byKind = new Map([...cpu.byKind].map(([k, ms]) => [k, ms / frames]));
  byKind.set('page: main thread', Math.max(0, (byKind.get('page: main thread') || 0) - driverMs / frames));
  return {
    mainMs: ((m1.task - m0.task) * 1000 - driverMs) / frames,
    fps: frames / wall,
    picturesPerSecond: (m1.pictures - m0.pictures) / wall,
    browserMs: (cpu.total - driverMs) / frames,
    byKind,
    renderer: busiestRenderer(cpu),
    driverMs,
    frames,
  };
}

async function openGame(browser, game, server, query = '') {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(pageProbe);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const touch = (type, p) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });
  await page.goto(server.url + game.query + query);
  await game.started(page);
  await page.waitForFunction(() => window.__bench.firstDraw !== null, null, { timeout: 30000 });
  return { context, page, cdp, touch, problems };
}

// A cold first visit, to the first picture: when it came and how many
// bytes had been served by then.
async function coldLoad(browser, game, server) {
  const from = server.log.length;
  const { context, page } = await openGame(browser, game, server);
  const [firstDraw, origin] = await page.evaluate(() => [window.__bench.firstDraw, performance.timeOrigin]);
  await context.close();
  return { firstDraw, bytesBefore: server.bytes(from, origin + firstDraw) };
}

// The first visit played: its bytes, the play and the throttled play.
async function measure(browser, game, root, throttledQuery) {
  const server = await serveCounting(root);
  const { context, page, cdp, touch, problems } = await openGame(browser, game, server);
  await game.enter(page, touch);
  const mem = {};
  await playFor(page, cdp, game, touch, mem, 2);  // settle in
  const play = await playFor(page, cdp, game, touch, mem, PLAY_SECONDS);
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: join(shotDir, game.name.toLowerCase() + '-play.png') });
  // Whatever the page still fetches in the background (sounds, an offline copy).
  while (Date.now() - server.lastRequestAt() < 3000) await sleep(500);
  const bytes = server.bytes();
  const rawBytes = server.rawBytes();
  const requests = server.log.length;
  await context.close();
  // Throttled, in a visit of its own where the painting place differs.
  const slowVisit = await openGame(browser, game, server, throttledQuery);
  await game.enter(slowVisit.page, slowVisit.touch);
  const slowMem = {};
  await slowVisit.cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
  await playFor(slowVisit.page, slowVisit.cdp, game, slowVisit.touch, slowMem, 1);
  const slow = await playFor(slowVisit.page, slowVisit.cdp, game, slowVisit.touch, slowMem, THROTTLED_SECONDS);
  await slowVisit.context.close();
  await server.close();
  return { play, slow, bytes, rawBytes, requests, runs: mem.runs || 0, problems: [...problems, ...slowVisit.problems] };
}

// What of a renderer's PSS is its own: its anonymous pages and its share of
// the memory it shares with the browser's other processes. The rest, the
// browser's code, is the same for any page, and its share moves as other
// processes running the same browser (another test, another benchmark)
// start and end: one ending mid-run once added 23 MB to the renderer's PSS.
function ownPages(m) {
  return m.anon + m.shmem;
}

// The renderer's memory over `minutes` of play: at the second minute and at the end.
async function memoryOver(browser, game, root, minutes) {
  const server = await serveCounting(root);
  const { context, page, cdp, touch } = await openGame(browser, game, server);
  await game.enter(page, touch);
  const mem = {};
  const first = await playFor(page, cdp, game, touch, mem, 10);
  const pid = first.renderer;
  await playFor(page, cdp, game, touch, mem, Math.min(minutes, 2) * 60 - 10);
  const atTwo = memoryOf(pid);
  if (minutes > 2) await playFor(page, cdp, game, touch, mem, (minutes - 2) * 60);
  const atEnd = memoryOf(pid);
  await context.close();
  await server.close();
  return { atTwo, atEnd };
}

// The floor beside both games: a bare page with a canvas of Gyrelle's
// size that, each frame, fills a band of `share` of its height (1: all of
// it) and draws a square moving across it, and does nothing else. Gyrelle's
// painter repaints only what changed, in play about 9 % of the canvas in a
// few rectangles whose bounding box is about 30 % of it: what the browser
// hands on and composites is that box.
async function floor(browser, width, height, share) {
  const band = Math.round(height * share), top = Math.round((height - band) / 2);
  const script = `const g = document.getElementById('c').getContext('2d', { alpha: false });
    g.fillStyle = '#5a8f00'; g.fillRect(0, 0, ${width}, ${height});
    let i = 0; const f = () => { g.fillStyle = '#5a8f00'; g.fillRect(0, ${top}, ${width}, ${band});
    g.fillStyle = '#fff'; g.fillRect(100 + (i++ % 300), ${top}, 100, 100); requestAnimationFrame(f); }; f();`;
  const context = await browser.newContext(PHONE);
  await context.addInitScript(pageProbe);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.setContent(`<body style="margin:0;background:#000"><canvas id="c" width="${width}" height="${height}"
    style="width:100vw;height:100vh;object-fit:contain"></canvas><script>${script}</script>`);
  const idle = { name: 'floor', pictures: () => window.__bench.frames, step: async () => 0 };
  await playFor(page, cdp, idle, null, {}, 2);
  const play = await playFor(page, cdp, idle, null, {}, PLAY_SECONDS / 2);
  await context.close();
  return play;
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

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const gpuFlags = process.env.CHROMIUM_FLAGS !== undefined ? process.env.CHROMIUM_FLAGS.split(' ').filter(Boolean) : ['--disable-gpu'];
const profile = mkdtempSync(join(tmpdir(), 'gyrelle-bench-'));
const browser = await launchChromium(gpuFlags);
const beforeSite = process.env.BEFORE || '';
const games = [
  ...(beforeSite ? [{ game: { ...gyrelle, name: 'Gyrelle-before' }, root: resolve(beforeSite), throttled: '&painter=page' }] : []),
  { game: gyrelle, root: resolve(gyrelleSite), throttled: '&painter=page' },
  { game: hextris, root: resolve(peerSite), throttled: '' },
];
const results = new Map();
let floors;
try {
  await warmUp(browser);
  // Cold loads, the games taking turns to go first.
  const servers = await Promise.all(games.map((g) => serveCounting(g.root)));
  const cold = games.map(() => []);
  for (let i = 0; i < COLD_LOADS; i++) {
    const order = games.map((_, k) => k);
    if (i % 2) order.reverse();
    for (const k of order) cold[k].push(await coldLoad(browser, games[k].game, servers[k]));
  }
  await Promise.all(servers.map((s) => s.close()));
  for (const [k, g] of games.entries()) {
    const r = await measure(browser, g.game, g.root, g.throttled);
    r.firstDraw = median(cold[k].map((c) => c.firstDraw));
    r.bytesBefore = median(cold[k].map((c) => c.bytesBefore));
    results.set(g.game.name, r);
  }
  floors = { 'the whole canvas': await floor(browser, 780, 1688, 1), 'a band of 30 %': await floor(browser, 780, 1688, 0.3) };
  if (MEMORY_MINUTES > 0)
    for (const g of games) Object.assign(results.get(g.game.name), { memory: await memoryOver(browser, g.game, g.root, MEMORY_MINUTES) });
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

// WebKit after Chromium has gone, so neither browser's work falls in the other's figures.
const WEBKIT_GL = process.env.WEBKIT_GL === '1';
let webkit = null;
let webkitWhyNot = process.env.WEBKIT === '0' ? 'left out (WEBKIT=0)' : webkitMissing();
if (!webkitWhyNot) {
  try {
    webkit = await measureWebKit({ gyrelleSite, peerSite, seconds: PLAY_SECONDS, shotDir, gl: WEBKIT_GL });
  } catch (e) {
    webkitWhyNot = `it failed: ${e.message.split('\n')[0]}`;
  }
}

const ours = results.get(gyrelle.name), peer = results.get(hextris.name), earlier = results.get('Gyrelle-before');
const kinds = [...new Set([...ours.play.byKind.keys(), ...peer.play.byKind.keys()])].sort();
const figures = [
  ['browser CPU per frame, every process (ms)', (r) => r.play.browserMs, 2],
  ...kinds.map((k) => [`  ${k} (ms)`, (r) => r.play.byKind.get(k) || 0, 2]),
  ['main thread per frame in play (ms)', (r) => r.play.mainMs, 2],
  ['frames per second in play', (r) => r.play.fps, 1],
  ['  pictures painted per second in play', (r) => r.play.picturesPerSecond, 1],
  [`browser CPU per frame, CPU ${THROTTLE}x slower (ms)`, (r) => r.slow.browserMs, 2],
  [`main thread per frame, CPU ${THROTTLE}x slower (ms)`, (r) => r.slow.mainMs, 2],
  [`frames per second, CPU ${THROTTLE}x slower`, (r) => r.slow.fps, 1],
  [`  pictures painted per second, CPU ${THROTTLE}x slower`, (r) => r.slow.picturesPerSecond, 1],
  [`first drawn frame, median of ${COLD_LOADS} cold loads (ms)`, (r) => r.firstDraw, 0],
  ['served before the first picture (MB)', (r) => r.bytesBefore / 1e6, 3],
  ['first visit, every request, as served (MB)', (r) => r.bytes / 1e6, 3],
  ['  the same uncompressed (MB)', (r) => r.rawBytes / 1e6, 3],
  ['requests in the first visit', (r) => r.requests, 0],
  ...(MEMORY_MINUTES > 0
    ? [[`renderer memory at minute ${Math.min(MEMORY_MINUTES, 2)} (MB PSS)`, (r) => r.memory.atTwo.pss / 1e6, 0],
       [`  its own pages (anonymous and shared)`, (r) => ownPages(r.memory.atTwo) / 1e6, 0],
       ...(MEMORY_MINUTES > 2
         ? [[`renderer memory at minute ${MEMORY_MINUTES} (MB PSS)`, (r) => r.memory.atEnd.pss / 1e6, 0],
            [`  its own pages (anonymous and shared)`, (r) => ownPages(r.memory.atEnd) / 1e6, 0]]
         : [])]
    : []),
];
const pad = (s, n) => String(s).padEnd(n);
const head = earlier ? pad('before', 10) : '';
console.log(`Chromium ${browser.version()}, a 390 x 844 phone at 3x`);
console.log(`${pad('', 52)}${head}${pad(gyrelle.name, 10)}${pad(hextris.name, 10)}ratio`);
for (const [label, get, digits] of figures) {
  const a = get(ours), b = get(peer);
  const was = earlier ? pad(get(earlier).toFixed(digits), 10) : '';
  console.log(`${pad(label, 52)}${was}${pad(a.toFixed(digits), 10)}${pad(b.toFixed(digits), 10)}${b ? (a / b).toFixed(2) : '-'}`);
}
console.log(`The floor, a bare page repainting part of a canvas of Gyrelle's size (780 x 1688) each frame:`);
for (const [what, f] of Object.entries(floors))
  console.log(`  ${pad(what + ':', 18)} ${f.browserMs.toFixed(2)} ms of browser CPU per frame (${(f.browserMs / peer.play.browserMs).toFixed(2)} of ${hextris.name}'s), main thread ${f.mainMs.toFixed(2)} ms, ${f.fps.toFixed(1)} fps`);

if (webkit) {
  const a = webkit.games[gyrelle.name], b = webkit.games[hextris.name];
  const how = WEBKIT_GL ? 'composited, its GL on the CPU (llvmpipe)' : 'painted on the CPU without compositing';
  console.log(`WebKit (MiniBrowser under Xvfb), ${a.version}, a ${a.view.width} x ${a.view.height} phone at ${a.view.ratio}x, ${how}`);
  console.log(`${pad('', 52)}${pad(gyrelle.name, 10)}${pad(hextris.name, 10)}ratio`);
  const row = (label, x, y, digits) => console.log(`${pad(label, 52)}${pad(x.toFixed(digits), 10)}${pad(y.toFixed(digits), 10)}${y ? (x / y).toFixed(2) : '-'}`);
  row('CPU per frame, every process and the X server (ms)', a.msPerFrameAll, b.msPerFrameAll, 2);
  for (const k of [...new Set([...a.byKind.keys(), ...b.byKind.keys()])].sort())
    row(`  ${k} (ms)`, a.byKind.get(k) || 0, b.byKind.get(k) || 0, 2);
  row('frames per second in play', a.framesPerSecond, b.framesPerSecond, 1);
  row('  pictures painted per second in play', a.picturesPerSecond, b.picturesPerSecond, 1);
} else {
  console.log(`WebKit (MiniBrowser under Xvfb): not measured, ${webkitWhyNot}`);
}

const goals = [
  ['browser CPU per frame <= 0.5 x the peer\'s', ours.play.browserMs <= 0.5 * peer.play.browserMs],
  [`60 pictures a second painting in the page at ${THROTTLE}x throttle`, ours.slow.picturesPerSecond >= 59.5],
  ['first drawn frame <= 0.8 x the peer\'s', ours.firstDraw <= 0.8 * peer.firstDraw],
  ['served before the first picture <= the peer\'s whole first visit', ours.bytesBefore <= peer.bytes],
  ['whole first visit <= 0.5 MB as served', ours.bytes <= 0.5e6],
  ...(MEMORY_MINUTES > 2
    ? [[`renderer memory flat (its own pages <= +10 MB from minute 2 to ${MEMORY_MINUTES})`,
        ownPages(ours.memory.atEnd) - ownPages(ours.memory.atTwo) <= 10e6]]
    : []),
  ['WebKit all-process CPU per frame <= 0.7 x the peer\'s', webkit ? webkit.ratio <= 0.7 : null],
];
console.log('Goals:');
for (const [what, met] of goals) console.log(`  ${met === null ? 'skipped' : met ? 'met    ' : 'NOT met'}  ${what}`);
console.log(`(runs restarted in play: ${gyrelle.name} ${ours.runs}, ${hextris.name} ${peer.runs}; screenshots in ${shotDir})`);
console.log(`(Chromium's graphics flags: ${gpuFlags.join(' ') || 'none'}; throttled, ${gyrelle.name} paints in the page)`);
if (earlier) console.log(`(runs restarted in play before: ${earlier.runs})`);
if (webkit) {
  const a = webkit.games[gyrelle.name], b = webkit.games[hextris.name];
  console.log(`(WebKit: runs restarted ${gyrelle.name} ${a.runs}, ${hextris.name} ${b.runs}; taps as a mouse, ${a.presses} and ${b.presses})`);
  for (const [who, r] of Object.entries(webkit.games))
    if (r.problems.length) console.log(`${who} WebKit console errors: ${r.problems.slice(0, 3).join(' | ')}`);
}
for (const [who, r] of results)
  if (r.problems.length) console.log(`${who} page errors: ${r.problems.slice(0, 3).join(' | ')}`);
