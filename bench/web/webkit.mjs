// Gyrelle and the peer game side by side in WebKit, the engine of every
// iPhone browser: Debian's WebKitGTK MiniBrowser driven over WebDriver, its
// window a 390 x 844 phone at 3x in an X server of its own. Each game gets
// a browser of its own and is played by games.mjs's player for a while;
// measured are the CPU of every WebKit process (the UI process, the web
// process's main thread and its other threads, the network process, a GPU
// process if there is one) and of the X server, which composites the
// window, per animation frame, by kind, and the frame and picture rates.
// WebKitGTK has no touch screen to drive, so the player's touches go in as
// a mouse, which both games take as they take a finger.

import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { miniBrowser, startXvfb, WebDriver } from '../../tests/web/webdriver.js';
import { gyrelle, hextris, playSteps } from './games.mjs';
import { cpuBetween, cpuSnapshot, descendants } from './processes.mjs';
import { serveCounting } from './serve.mjs';

const VIEW = { width: 390, height: 844, scale: 3 };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Why WebKit cannot be measured here, or null when it can.
export function webkitMissing() {
  for (const tool of ['WebKitWebDriver', 'Xvfb']) {
    try {
      execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' });
    } catch {
      return `${tool} is not installed (scripts/ensure-deps.sh web-test installs it)`;
    }
  }
  try {
    miniBrowser();
  } catch (e) {
    return e.message;
  }
  return null;
}

// What games.mjs asks of a page, over WebDriver: each call is a script run
// in the page, and each touch a pointer action at a viewport point.
function driven(wd) {
  const source = (fn) => (typeof fn === 'string' ? `() => (${fn})` : String(fn));
  const page = {
    evaluate: (fn, arg) => wd.execute(source(fn), ...(arg === undefined ? [] : [arg])),
    async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
      const until = Date.now() + timeout;
      while (!(await page.evaluate(`(${source(fn)})(${JSON.stringify(arg ?? null)}) ? true : false`))) {
        if (Date.now() > until) throw new Error(`WebKit: waited ${timeout} ms for ${source(fn)}`);
        await sleep(100);
      }
    },
    waitForTimeout: sleep,
  };
  let presses = 0;
  const touch = (type, p) => {
    if (type === 'touchStart') presses++;
    return wd.pointer('mouse', [
      { type: 'pointerMove', x: Math.round(p.x), y: Math.round(p.y), origin: 'viewport', duration: 0 },
      { type: type === 'touchStart' ? 'pointerDown' : 'pointerUp', button: 0 },
    ]);
  };
  return { page, touch, presses: () => presses };
}

// Counts animation frames from here on; the peer's pictures are these too.
function frameCounter() {
  if (window.__bench) return;
  const probe = (window.__bench = { frames: 0 });
  const tick = () => {
    probe.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// MiniBrowser in its full-screen mode shows no toolbar, so the window's
// size is the page's; its window is then made the phone's size. Without a
// GPU, WebKitGTK's compositor renders its GL on the CPU (Mesa's llvmpipe,
// a thread for every core, several cores' worth each frame for either
// game), so by default the page is painted on the CPU without compositing,
// as Chromium's --disable-gpu paints; `gl` keeps the emulated GL.
async function openBrowser(display, gl) {
  const wd = await WebDriver.start('WebKitWebDriver', {
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', '--full-screen'] },
    // Neither game reaches beyond this machine.
    proxy: { proxyType: 'manual', httpProxy: '127.0.0.1:9', sslProxy: '127.0.0.1:9', noProxy: ['localhost', '127.0.0.1'] },
  }, { DISPLAY: display, GDK_SCALE: String(VIEW.scale), ...(gl ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: '1' }) });
  await wd.windowRect({ width: VIEW.width, height: VIEW.height });
  return wd;
}

// Plays for `seconds`: every WebKit process's and the X server's CPU per
// frame, by kind (the page time the player's own reads took off the web
// process's main thread), and the frame and picture rates.
async function playFor(page, game, touch, mem, seconds, pids) {
  const metric = () => page.evaluate(`[window.__bench.frames, (${game.pictures})()]`);
  const [f0, p0] = await metric();
  const cpu0 = cpuSnapshot(pids());
  const t0 = Date.now();
  const driverMs = await playSteps(page, game, touch, mem, seconds);
  const cpu = cpuBetween(cpu0, cpuSnapshot(pids()));
  const [f1, p1] = await metric();
  const wall = (Date.now() - t0) / 1000;
  const frames = f1 - f0;
  const byKind = new Map([...cpu.byKind].map(([k, ms]) => [k, ms / frames]));
  const main = 'web process: main thread';
  byKind.set(main, Math.max(0, (byKind.get(main) || 0) - driverMs / frames));
  return {
    msPerFrameAll: (cpu.total - driverMs) / frames,
    byKind,
    framesPerSecond: frames / wall,
    picturesPerSecond: (p1 - p0) / wall,
    frames,
  };
}

async function measureGame(game, root, x, { seconds, shotDir, gl }) {
  const server = await serveCounting(root);
  const wd = await openBrowser(x.display, gl);
  // The browser's processes and the X server; not the driver itself.
  const pids = () => [x.pid, ...descendants(wd.driver.pid)];
  try {
    const { page, touch, presses } = driven(wd);
    await wd.go(server.url + game.query);
    await game.started(page);
    await page.evaluate(frameCounter);
    const [width, height, ratio] = await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]);
    await game.enter(page, touch);
    const mem = {};
    await playFor(page, game, touch, mem, 2, pids);  // settle in
    const play = await playFor(page, game, touch, mem, seconds, pids);
    if (shotDir) {
      mkdirSync(shotDir, { recursive: true });
      writeFileSync(join(shotDir, `${game.name.toLowerCase()}-webkit-play.png`), await wd.screenshot());
    }
    const problems = wd.log().split('\n').filter((l) => /CONSOLE.*(ERROR|error)|Unhandled Promise/.test(l));
    return { ...play, version: `${wd.capabilities.browserName} ${wd.capabilities.browserVersion}`, view: { width, height, ratio }, runs: mem.runs || 0, presses: presses(), problems };
  } finally {
    await wd.close();
    await server.close();
  }
}

// Both games, each in a browser of its own under one X server: per game
// { msPerFrameAll, byKind, framesPerSecond, picturesPerSecond, ... }, and
// Gyrelle's all-process CPU per frame over the peer's.
export async function measureWebKit({ gyrelleSite, peerSite, seconds = 20, shotDir = null, gl = false }) {
  const x = await startXvfb(`${VIEW.width * VIEW.scale}x${VIEW.height * VIEW.scale}x24`);
  const how = { seconds, shotDir, gl };
  try {
    const ours = await measureGame(gyrelle, resolve(gyrelleSite), x, how);
    const peer = await measureGame(hextris, resolve(peerSite), x, how);
    return { version: ours.version, games: { [gyrelle.name]: ours, [hextris.name]: peer }, ratio: ours.msPerFrameAll / peer.msPerFrameAll };
  } finally {
    x.close();
  }
}
