// The browser game with the online services: a gyrelle-server on loopback
// with a SQLite file of its own, and two phone-sized pages (390 x 844 at 3x,
// each its own browser profile) that play a run by touch. The next visit
// sends each page's session up; the public table then holds exactly their
// best scores once verified, and each page's leaderboard screen shows the
// other's entry. A third phone plays with the services out of reach: its
// game starts all the same and its session goes up once they are back. A
// fourth sees its run's score on the public table seconds after the run,
// its game still going, and changes its name by the page's text field (a
// name too short keeps the field open, saying why within the screen); the
// page's links back to the game keep its query. The server comes from the desktop build
// (GYRELLE_SERVER_BINARY, by default build/debug/gyrelle-server); without
// it the suite is skipped, saying so.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.js';

const serverBinary = process.env.GYRELLE_SERVER_BINARY || join(h.repo, 'build/debug/gyrelle-server');
const missing = existsSync(serverBinary) ? false : `no gyrelle-server at ${serverBinary} (build the desktop build first)`;
const BOARDS = ['LB_BIRD', 'LB_PLANE', 'LB_ZIGZAG', 'LB_EXTRA'];

function freePort() {
  return new Promise((ok) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

async function startServices(webOrigin) {
  const dir = mkdtempSync(join(tmpdir(), 'gyrelle-services-'));
  const port = await freePort();
  const child = spawn(serverBinary, ['--db', 'sqlite:' + join(dir, 's.db'), '--listen', '127.0.0.1:' + port,
                                     '--web-origin', webOrigin, '--assets', join(h.repo, 'assets')],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 200; i++) {
    try {
      if ((await fetch(url + '/v1/health')).ok) break;
    } catch { /* not up yet */ }
    await new Promise((ok) => setTimeout(ok, 50));
  }
  return {
    url,
    log: () => log,
    get: async (path) => (await fetch(url + path)).json(),
    close: () => {
      child.kill('SIGTERM');
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// One phone, its own profile; touches through the DevTools protocol as a finger would.
async function phone(siteUrl, servicesUrl) {
  const browser = await h.launch({ width: 390, height: 844, scale: 3, mobile: true });
  const page = browser.page;
  const cdp = await browser.context.newCDPSession(page);
  const touch = async (type, x, y) => {
    const p = type === 'touchEnd' ? null : await h.pagePoint(page, x, y);
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  };
  const tap = async (x, y) => {
    await touch('touchStart', x, y);
    await page.waitForTimeout(60);
    await touch('touchEnd');
  };
  const online = () => page.evaluate(() => window.GyrelleWeb.online.state());
  // A tap on the world's leaderboard screen, at a point of its layout (at least 480 x 800, the display's shape).
  const tapOnBoard = async (lx, ly) => {
    const { display } = await h.state(page);
    const scale = Math.min(display.w / 480, display.h / 800);
    const [lw, lh] = [Math.round(display.w / scale), Math.round(display.h / scale)];
    const r = await page.evaluate(() => {
      const b = document.getElementById('game').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    const at = { x: r.left + (lx * r.width) / lw, y: r.top + (ly * r.height) / lh, id: 1 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
    await page.waitForTimeout(60);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return lw;
  };
  return {
    browser, page, touch, tap, online, tapOnBoard,
    open: (services = servicesUrl) =>
      h.openGame(page, `${siteUrl}?os=android&services=${encodeURIComponent(services)}`),
    reopen: async () => {
      await page.reload();
      await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
      await page.evaluate(() => window.gyrelle.ready);
    },
    menu: () => h.waitForState(page, h.menuSettled, 'the menu, settled', 20000),
  };
}

// Play, hold to climb, and keep holding into a crash: the results post the score.
async function playARun(p) {
  const s = await p.menu();
  const button = h.entities(s, 'oneplayer_button')[0];
  await p.tap(button.x, button.y);
  await h.waitForState(p.page, (st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0 &&
                                       !st.entities.some((e) => e.kind === 'room_transition'), 'the game');
  await p.touch('touchStart', 240, 560);
  await h.waitForState(p.page, (st) => h.entities(st, 'your_score').length > 0, 'the results', 30000);
  await p.touch('touchEnd');
  const o = await h.waitFor(async () => {
    const st = await p.online();
    return st && st.posted.length > 0 ? st : null;
  }, 'the score posted', 15000);
  return o.posted;
}

describe('the browser game online', { skip: missing }, () => {
  let site, services, one, two, three, four;

  before(async () => {
    site = await h.startServer();
    services = await startServices(new URL(site.url).origin);
    one = await phone(site.url, services.url);
    two = await phone(site.url, services.url);
  });

  after(async () => {
    await one?.browser.close();
    await two?.browser.close();
    await three?.browser.close();
    await four?.browser.close();
    services?.close();
    await site?.close();
  });

  test('two phones play, and the public table holds exactly their verified bests', async () => {
    const posted = [];
    for (const p of [one, two]) {
      await p.open();
      const st = await p.online();
      assert.ok(st && st.started, 'the game started with the online services');
      posted.push(await playARun(p));
      await p.page.waitForTimeout(300);  // the checkpoint after the post is kept
      // The next visit sends the session up, then plays on.
      await p.reopen();
      await h.waitFor(async () => ((await p.online()).waiting === 0 ? true : null), 'the session sent', 15000);
    }
    const expected = {};
    for (const board of BOARDS) expected[board] = [];
    for (const scores of posted) {
      const best = {};
      for (const { board, score } of scores) best[board] = Math.max(best[board] ?? -Infinity, score);
      for (const [board, score] of Object.entries(best)) expected[board].push(score);
    }
    for (const board of BOARDS) expected[board].sort((a, b) => b - a);
    await h.waitFor(async () => ((await services.get('/v1/health')).queued === 0 ? true : null), 'the verdicts', 30000);
    for (const board of BOARDS) {
      const table = await services.get(`/v1/leaderboards/${board}?limit=100`);
      assert.deepEqual(table.entries.map((e) => e.score), expected[board], `${board}\n${services.log()}`);
    }
  });

  test("each phone's leaderboard screen shows the other's entry", async () => {
    const names = [];
    for (const p of [one, two]) {
      const s = await p.menu();
      const button = h.entities(s, 'showleaderboard_button')[0];
      assert.ok(button, 'the menu has its leaderboard button');
      await p.tap(button.x, button.y);
      const st = await h.waitFor(async () => {
        const o = await p.online();
        return o.world.fetched && o.world.player_name ? o : null;
      }, 'the world tables', 15000);
      names.push(st.world.player_name);
    }
    assert.notEqual(names[0], names[1], 'two accounts');
    for (const [i, p] of [one, two].entries()) {
      const st = await p.online();
      const shown = st.world.boards.flatMap((b) => b.entries.map((e) => e.name));
      assert.ok(shown.includes(names[1 - i]), `${names[i]} sees ${names[1 - i]}: ${JSON.stringify(st.world)}`);
      assert.ok(st.world.boards.some((b) => b.player_rank > 0), 'and its own rank');
      assert.equal(st.world.status, '', 'nothing is still being checked');
      await p.page.waitForTimeout(500);
      await h.screenshot(p.page, `online-leaderboard-${i + 1}`);
    }
  });

  test('a phone playing with the services out of reach keeps its session and sends it once they are back', async () => {
    three = await phone(site.url, services.url);
    // Once in reach first: a device plays offline on the session tickets it keeps from then.
    await three.open();
    await h.waitFor(async () => ((await three.online()).started ? true : null), 'the first visit started', 15000);
    const closed = `http://127.0.0.1:${await freePort()}`;
    await three.open(closed);
    const st = await three.online();
    assert.ok(st.started, 'the game starts without the services');
    const scores = await playARun(three);
    await three.page.waitForTimeout(300);
    await three.open();  // the next visit, the services in reach again
    await h.waitFor(async () => ((await three.online()).waiting === 0 ? true : null), 'the session sent', 15000);
    await h.waitFor(async () => ((await services.get('/v1/health')).queued === 0 ? true : null), 'the verdict', 30000);
    const { board, score } = scores.reduce((a, b) => (b.score > a.score ? b : a));
    const table = await services.get(`/v1/leaderboards/${board}?limit=100`);
    assert.equal(table.entries.length, 3, `${board}: ${JSON.stringify(table)}\n${services.log()}`);
    assert.ok(table.entries.some((e) => e.score === score));
  });

  test("a run's score reaches the public table within seconds, while the page plays on", async () => {
    four = await phone(site.url, services.url);
    await four.open();
    const before = {};
    for (const b of BOARDS) before[b] = (await services.get(`/v1/leaderboards/${b}?limit=100`)).entries.length;
    const scores = await playARun(four);
    const ended = Date.now();
    const { board, score } = scores[scores.length - 1];
    const table = await h.waitFor(async () => {
      const t = await services.get(`/v1/leaderboards/${board}?limit=100`);
      return t.entries.length > before[board] && t.entries.some((e) => e.score === score) ? t : null;
    }, 'the score on the public table', 15000);
    const st = await four.online();
    assert.ok(st.started && !st.sealed, 'the same game still runs');
    assert.ok(Date.now() - ended < 15000, `on the table ${Date.now() - ended} ms after the run`);
    assert.ok(table.entries.some((e) => e.score === score), JSON.stringify(table));
  });

  test('the player changes their name on the leaderboard screen, typing in the page\'s text field', async () => {
    await four.reopen();
    const s = await four.menu();
    const button = h.entities(s, 'showleaderboard_button')[0];
    await four.tap(button.x, button.y);
    await h.waitFor(async () => ((await four.online()).world.fetched ? true : null), 'the world tables', 15000);
    await four.tapOnBoard(398, 71);  // Rename, at the right of a phone's 480-wide layout
    const field = await four.page.waitForSelector('#gyrelle-name', { timeout: 5000 });
    await field.fill('A');
    await field.press('Enter');
    await four.page.waitForTimeout(400);
    assert.ok(await four.page.$('#gyrelle-name'), 'a name the rule refuses keeps the field open');
    // The refusal, in gold between the field and its buttons, stays clear of the screen's edges.
    const gold = await four.page.evaluate(() => {
      const m = window.GyrelleWeb.online.module;
      const { box } = JSON.parse(m.UTF8ToString(m._gyrelle_text_field()));
      const c = document.getElementById('layers');
      const tall = box[3] - box[1];
      const [top, bottom] = [Math.round((box[3] + 0.3 * tall) * c.height), Math.round((box[3] + 1.6 * tall) * c.height)];
      const { data } = c.getContext('2d').getImageData(0, top, c.width, bottom - top);
      let [left, right] = [c.width, -1];
      for (let i = 0; i < data.length; i += 4)
        if (data[i] > 200 && data[i + 1] > 150 && data[i + 1] < 230 && data[i + 2] < 130 && data[i + 3] > 200) {
          const x = (i / 4) % c.width;
          [left, right] = [Math.min(left, x), Math.max(right, x)];
        }
      return { left, right, width: c.width };
    });
    assert.ok(gold.right > gold.left, `the refusal is shown: ${JSON.stringify(gold)}`);
    assert.ok(gold.left > 0 && gold.right < gold.width - 1, `and fits the 390-wide screen: ${JSON.stringify(gold)}`);
    assert.equal((await four.online()).world.name_change, '', 'and nothing was sent');
    await h.screenshot(four.page, 'online-rename-refused');
    await field.fill('Phone Four');
    await four.page.waitForTimeout(200);
    await h.screenshot(four.page, 'online-rename');
    await field.press('Enter');
    const st = await h.waitFor(async () => {
      const o = await four.online();
      return o.world.player_name === 'Phone Four' ? o : null;
    }, 'the new name', 15000);
    assert.equal(st.world.name_change, 'You are now Phone Four');
    assert.equal(await four.page.$('#gyrelle-name'), null, 'the page\'s field goes with the game\'s');
    const names = [];
    for (const b of BOARDS) names.push(...(await services.get(`/v1/leaderboards/${b}?limit=100`)).entries.map((e) => e.name));
    assert.ok(names.includes('Phone Four'), `the public tables show it: ${JSON.stringify(names)}`);
    await four.page.waitForTimeout(300);
    await h.screenshot(four.page, 'online-renamed');
  });

  test('the page\'s links back to the game keep its query', async () => {
    const query = await four.page.evaluate(() => location.search);
    assert.match(query, /[?&]os=android(&|$)/);
    const links = await four.page.evaluate(() => [...document.querySelectorAll('#again, #play-here')]
      .map((a) => new URL(a.href).pathname + new URL(a.href).search));
    const path = new URL(four.page.url()).pathname;
    assert.deepEqual(links, [path + query, path + query], '"Play here" and "Play again" open this page again');
  });
});
