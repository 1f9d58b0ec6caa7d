// What the browser tests share: a static server for the built site, Debian's
// Chromium driven by playwright-core, and helpers that read the game's state
// through the page's debug hook and touch the play area in scene coordinates.

import { createServer } from 'node:http';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '../..');
export const siteDir = resolve(process.env.GYRELLE_WEB_SITE || join(repo, 'build/web/site'));
export const shotDir = resolve(process.env.GYRELLE_WEB_SHOTS || join(repo, 'build/web/screenshots'));

export const headless = resolve(process.env.GYRELLE_WEB_HEADLESS || join(repo, 'build/web/gyrelle_headless.js'));

export const PLAY_W = 480;
export const PLAY_H = 800;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ogg': 'audio/ogg',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

const hookDir = join(here, 'hooks');

// Serves the site on a free localhost port (a secure context, so the
// service worker runs). `offline()` makes it refuse everything, as a lost
// network would. Under /hook/NAME/ the same site is served with
// hooks/NAME.js run first in its page, the browser made to lack something
// for the test (see hooked()).
export async function startServer(root = siteDir) {
  let refusing = false;
  const served = [];
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const hook = /^\/hook\/([a-z-]+)(\/.*)$/.exec(path);
    if (hook) path = hook[2];
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (refusing || !file.startsWith(root)) {
      req.socket.destroy();
      return;
    }
    try {
      let body = readFileSync(file);
      if (hook && extname(file) === '.html') {
        const script = readFileSync(join(hookDir, hook[1] + '.js'), 'utf8');
        body = Buffer.from(body.toString('utf8').replace('<head>', `<head><script>${script}</script>`));
      }
      served.push(path);
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://localhost:${server.address().port}/`,
    served,
    offline: () => { refusing = true; },
    online: () => { refusing = false; },
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}

// The page at `url` (the server's), with hooks/NAME.js run before its own
// scripts. It has a scope of its own for the service worker, which keeps
// the hooked page for its reloads.
export function hooked(url, name, query = '') {
  return new URL(`hook/${name}/${query}`, url).href;
}

export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      /* try the next name */
    }
  }
  throw new Error('chromium is not installed (scripts/web-deps.sh test installs it)');
}

// A fresh profile each time, unless `profile` names one to start again on
// (as a browser restarted: the test removes it); the same profile across a
// reload keeps the saves. `mobile` emulates a phone or tablet: a touch
// screen and no mouse. `args` are more of Chromium's switches.
export async function launch({ width = 405, height = 720, scale = 2, mobile = false, touch = true, profile = null,
                               args: more = [] } = {}) {
  const own = !profile;
  if (own) profile = mkdtempSync(join(tmpdir(), 'gyrelle-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required', ...more,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width, height },
    deviceScaleFactor: scale,
    hasTouch: touch,
    isMobile: mobile,
  });
  const page = context.pages()[0] || (await context.newPage());
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  return {
    context,
    page,
    problems,
    close: async () => {
      await context.close();
      if (own) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The game canvas's backing store, wherever its pictures are painted (in
// the page or in the painting worker, which the canvas is handed to).
export async function canvasBacking(page) {
  return page.evaluate(() => {
    const [w, h] = window.GyrelleWeb.canvas.size;
    return { w, h };
  });
}

// The game canvas's pixels at canvas points, as [r, g, b].
export async function canvasPixels(page, points) {
  return page.evaluate(async (pts) => {
    const { w, data } = await window.GyrelleWeb.canvas.readPicture(false);
    return pts.map(([x, y]) => Array.from(data.slice((y * w + x) * 4, (y * w + x) * 4 + 3)));
  }, points);
}

export async function state(page) {
  return page.evaluate(() => window.gyrelle.state());
}

// Polls the game's state until `test` holds; returns that state.
export async function waitForState(page, test, what, timeout = 15000) {
  const until = Date.now() + timeout;
  let last;
  while (Date.now() < until) {
    last = await state(page);
    if (test(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}; last scene ${last?.scene}, frame ${last?.frame}`);
}

// Polls `get` until it gives something other than null; returns that.
export async function waitFor(get, what, timeout = 15000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    const got = await get();
    if (got !== null && got !== undefined) return got;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
  await page.evaluate(() => window.gyrelle.ready);
}

// Where a scene point lies on the page: the scene's view is shown in its
// port of the display (the dump's `view`, `port` and `display`), and the
// display is scaled whole and centred into the canvas, which fills the
// viewport. Worked out here on its own, not by the game's mapping, so the
// test checks that mapping too.
export function scenePointIn(box, s, x, y) {
  const { view, port, display } = s;
  const scale = Math.min(box.width / display.w, box.height / display.h);
  const left = box.left + (box.width - display.w * scale) / 2;
  const top = box.top + (box.height - display.h * scale) / 2;
  const dx = port.x + ((x - view.x) * port.w) / view.w;
  const dy = port.y + ((y - view.y) * port.h) / view.h;
  return { x: left + dx * scale, y: top + dy * scale };
}

export async function pagePoint(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return scenePointIn(box, await state(page), x, y);
}

export async function pressAt(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
}

export async function release(page) {
  await page.mouse.up();
}

export async function tapAt(page, x, y) {
  await pressAt(page, x, y);
  await page.waitForTimeout(60);
  await release(page);
}

export function entities(s, kind) {
  return s.entities.filter((e) => e.kind === kind && !e.deactivated);
}

export async function screenshot(page, name) {
  mkdirSync(shotDir, { recursive: true });
  const file = join(shotDir, name + '.png');
  await page.screenshot({ path: file });
  return file;
}

export function siteBytes(root = siteDir) {
  const files = execFileSync('find', [root, '-type', 'f'], { encoding: 'utf8' }).trim().split('\n');
  return files.reduce((sum, f) => sum + statSync(f).size, 0);
}

// In the page: hidden as the system hides an app, with no frame after this
// one (the next frames are never asked for), as when the browser is closed
// right after.
export function hideAtOnce() {
  window.requestAnimationFrame = () => 0;
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

// The menu, once its curtain has lifted and its play button has slid in.
export function menuSettled(s) {
  return s.scene === 'ro_menu' && !s.entities.some((e) => e.kind === 'room_transition') &&
    entities(s, 'oneplayer_button').some((b) => Math.abs(b.y - b.fields.ytarget) < 2);
}

// The menu's view and port that the headless harness (the phone build's
// start-up under node) fits to a display of w x h.
export function fittedByTheHarness({ w, h }) {
  const dir = mkdtempSync(join(tmpdir(), 'gyrelle-fit-'));
  try {
    const dump = join(dir, 'dump.jsonl');
    const run = spawnSync(process.execPath, [headless, '--headless', '--os', 'android', '--display', `${w}x${h}`,
                                             '--seed', '1', '--data-dir', join(dir, 'data'), '--frames', '300',
                                             '--dump', dump, '--dump-at', '300'], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const s = JSON.parse(readFileSync(dump, 'utf8').trim().split('\n').pop());
    assert.equal(s.scene, 'ro_menu');
    return { view: s.view, port: s.port };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
