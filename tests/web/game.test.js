// The browser build played in Debian's Chromium: the page loads and fits the
// screen, the start-up leads on to a game, holding climbs, a crash shows the
// results and a share link opens, the system pausing the app pauses the
// game, progress survives a reload, the game starts offline once loaded, a
// landscape screen letterboxes at the sides, the game services' screens
// cover the game (the leaderboards' opening on the sign-in, with the best
// earned before it), Back twice in the menu ends the game, and a second tab
// waits for the first to hand over the saves. The steps run in order on one
// browser profile; each leaves a screenshot in build/web/screenshots.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.js';

const PLAY = { x: 240, y: 313 };  // the menu's play button, in scene coordinates
const HOLD = { x: 240, y: 560 };  // inside the ring, clear of every button

describe('the browser build', () => {
  let server, browser, page, cdp;

  before(async () => {
    server = await h.startServer();
    browser = await h.launch();
    page = browser.page;
    cdp = await browser.context.newCDPSession(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  // A finger held down on the play area (touch events, as on a phone).
  async function touch(type, x, y) {
    const p = await h.pagePoint(page, x, y);
    await cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }],
    });
  }

  async function player() {
    return h.entities(await h.state(page), 'player')[0];
  }

  // Through the menu, if there is one, into a game whose curtain has lifted.
  async function startGame(shot) {
    const s = await h.waitForState(page, (st) => st.scene === 'ro_menu' || st.scene === 'ro_game', 'the menu or game');
    if (s.scene === 'ro_menu') {
      // Once the play button has slid into place.
      await h.waitForState(page, (st) => h.entities(st, 'oneplayer_button').some((b) => Math.abs(b.y - PLAY.y) < 4),
                           'the play button');
      if (shot) await shot();
      await h.tapAt(page, PLAY.x, PLAY.y);
    }
    return h.waitForState(page, (st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0 &&
                                        !st.entities.some((e) => e.kind === 'room_transition'),
                          'the game scene with its flyer');
  }

  async function reopen() {
    await page.reload();
    await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
    await page.evaluate(() => window.gyrelle.ready);
  }

  // Canvas pixels at scene points, as [r, g, b].
  async function pixels(points) {
    const c = await h.canvasBacking(page);
    const scale = Math.min(c.w / h.PLAY_W, c.h / h.PLAY_H);
    const left = (c.w - h.PLAY_W * scale) / 2, top = (c.h - h.PLAY_H * scale) / 2;
    return h.canvasPixels(page, points.map(([x, y]) => [Math.round(left + x * scale), Math.round(top + y * scale)]));
  }

  test('the page loads and fills the screen', async (t) => {
    await h.openGame(page, server.url + '?os=desktop');
    const stats = await page.evaluate(() => window.gyrelle.stats());
    t.diagnostic(`first frame ${Math.round(stats.firstFrameMs)} ms after navigation started`);
    const layout = await page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      const doc = document.scrollingElement;
      return {
        css: [r.width, r.height], backing: window.GyrelleWeb.canvas.size.slice(), view: [innerWidth, innerHeight],
        scrolls: doc.scrollHeight > innerHeight || doc.scrollWidth > innerWidth,
      };
    });
    assert.deepEqual(layout.css, layout.view, 'the canvas fills the viewport');
    assert.deepEqual(layout.backing, [layout.view[0] * 2, layout.view[1] * 2], 'at the screen\'s pixel density');
    assert.equal(layout.scrolls, false, 'nothing to scroll');
    const s = await h.waitForState(page, (st) => st.frame >= 60, 'a second of frames');
    assert.ok(['ro_int', 'ro_menu', 'ro_game'].includes(s.scene), s.scene);
    await h.screenshot(page, '01-loaded');
    assert.deepEqual(browser.problems, []);
  });

  test('the start-up leads on, and a tap on play starts a game', async () => {
    const game = await startGame(async () => {
      // 405 x 720 is narrower than 3:5: black bars above and below, the
      // menu's ground colour right inside the play area's edges.
      const [bar, top, bottom] = await pixels([[240, -10], [240, 2], [240, 797]]);
      assert.deepEqual(bar, [0, 0, 0]);
      assert.notDeepEqual(top, [0, 0, 0]);
      assert.deepEqual(bottom, top);
      await h.screenshot(page, '02-menu');
    });
    assert.equal(h.entities(game, 'player')[0].fields.active, 0, 'the flyer waits for the first touch');
    await h.screenshot(page, '03-game');
  });

  test('the game\'s sounds play through Web Audio', async () => {
    const s = await h.state(page);
    assert.ok(s.audio.playing.includes('snd_music_ingame'), 'the game started its music');
    await page.waitForFunction(() => window.gyrelle.stats().audio.sounding.includes('snd_music_ingame'), null,
                               { timeout: 10000 });
    const audio = (await page.evaluate(() => window.gyrelle.stats())).audio;
    assert.equal(audio.state, 'running');
    assert.equal(audio.failed, 0);
    const sounds = Object.keys(JSON.parse(readFileSync(join(h.repo, 'assets/sounds.json'), 'utf8')));
    assert.equal(audio.decoded, sounds.length, 'every sound decoded from its Ogg file');
  });

  test('holding climbs', async () => {
    const before = (await player()).fields.radius;
    await touch('touchStart', HOLD.x, HOLD.y);
    const climbing = await h.waitForState(page, (st) => {
      const p = h.entities(st, 'player')[0];
      return p && p.fields.active === 1 && p.fields.radius > before + 20;
    }, 'the flyer to climb');
    assert.ok(h.entities(climbing, 'player')[0].fields.radius > before);
    await h.screenshot(page, '04-climbing');
  });

  test('a crash shows the results', async () => {
    // Held on, the flyer climbs into the rim.
    const s = await h.waitForState(page, (st) => h.entities(st, 'your_score').length > 0, 'the results');
    await touch('touchEnd');
    assert.equal(h.entities(s, 'player').length, 0, 'the flyer is gone');
    await page.waitForTimeout(1800);  // the end-of-run buttons slide in
    await h.screenshot(page, '05-results');
  });

  test('the score tweet opens beside the game', async () => {
    const s = await h.waitForState(page, (st) => h.entities(st, 'sharescore_twitter').length > 0, 'the tweet button');
    const tweet = h.entities(s, 'sharescore_twitter')[0];
    const popup = browser.context.waitForEvent('page', { timeout: 5000 }).catch(() => null);
    await h.tapAt(page, tweet.x, tweet.y - 24);  // the bubble stands above its tail tip
    await page.waitForFunction(() => window.gyrelle.stats().opened.length > 0, null, { timeout: 5000 });
    const opened = (await page.evaluate(() => window.gyrelle.stats())).opened;
    assert.match(opened[0].url, /^https:\/\/twitter\.com\/intent\/tweet\?/);
    const tab = await popup;
    assert.ok(tab, 'in a new tab');
    await tab.close();
  });

  test('the page being hidden pauses the game', async () => {
    // A second game, from a fresh start.
    await reopen();
    await startGame();
    await h.tapAt(page, HOLD.x, HOLD.y);
    await page.waitForTimeout(300);

    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    let s = await h.state(page);
    const pause = s.entities.find((e) => e.kind === 'pause_button');
    assert.ok(pause, 'the game has a pause control');
    assert.equal(pause.fields.pause, 1, 'paused at once, before the page freezes');
    const frame = s.frame;

    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(400);
    s = await h.state(page);
    assert.ok(s.frame > frame, 'frames run again');
    const still = s.entities.find((e) => e.kind === 'pause_button');
    assert.equal(still.fields.pause, 1, 'still paused until the next touch');
    await h.screenshot(page, '06-paused');
  });

  test('progress survives a reload', async () => {
    const before = (await h.state(page)).global;
    const played = before.games_played.reduce((a, b) => a + b, 0);
    assert.ok(played >= 2, `two games counted, not ${played}`);
    // Every write is copied to IndexedDB after its frame; wait for the copy.
    await page.waitForFunction(() => window.gyrelle.stats().storageSyncs > 0 && !window.gyrelle.stats().storageBusy);
    await reopen();
    const after = (await h.state(page)).global;
    assert.deepEqual(after.games_played, before.games_played);
    assert.equal(after.coins, before.coins);
    // The menu's stats line shows them.
    await h.waitForState(page, (st) => st.scene !== 'ro_int' && !st.entities.some((e) => e.kind === 'room_transition'),
                         'the menu', 20000);
    await page.waitForTimeout(1000);
    await h.screenshot(page, '07-reloaded');
  });

  test('the game starts offline once it has been loaded', async () => {
    // Installed (every file kept) and in charge of the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
    server.offline();
    try {
      await reopen();
      await h.waitForState(page, (st) => st.scene === 'ro_menu' && !st.entities.some((e) => e.kind === 'room_transition'),
                           'the menu, offline', 20000);
      await h.screenshot(page, '08-offline');
    } finally {
      server.online();
    }
  });

  test('a turned screen letterboxes at the sides', async () => {
    await page.setViewportSize({ width: 900, height: 500 });
    await page.waitForTimeout(300);
    const [bar, left, right] = await pixels([[-10, 400], [2, 400], [477, 400]]);
    assert.deepEqual(bar, [0, 0, 0]);
    assert.notDeepEqual(left, [0, 0, 0]);
    assert.deepEqual(right, left);
    await h.screenshot(page, '09-landscape');
    assert.deepEqual(browser.problems, [], 'no script errors all along');
  });

  test('the game services\' screens cover the game on a layer of their own', async () => {
    const s = await h.state(page);
    const button = h.entities(s, 'showleaderboard_button')[0];
    assert.ok(button, 'the menu has a leaderboard button');
    await h.tapAt(page, button.x, button.y);  // signs in, and the screen says so meanwhile
    const signing = await h.waitForState(page, (st) => st.services.screen === 'leaderboards', 'the leaderboards screen');
    assert.equal(signing.services.signing_in, true, 'the screen opens on the sign-in');
    const shown = await h.waitForState(page, (st) => st.services.signed_in && st.services.screen === 'leaderboards',
                                       'signing in');
    const best = shown.global.highscore[shown.global.mode];
    const board = shown.services.leaderboards.find((b) => b.title === ['Bird', 'Plane', 'Zigzag'][shown.global.mode]);
    assert.ok(best > 0, 'the run before set a best');
    assert.ok(board.entries.some((e) => e.score === best), 'the best earned signed out is on its board');
    const layerAlpha = () => page.evaluate(() => {
      const c = document.getElementById('layers');
      return c.width ? c.getContext('2d').getImageData(c.width / 2, c.height / 2, 1, 1).data[3] : 0;
    });
    await page.waitForTimeout(100);
    assert.ok(await layerAlpha() > 200, 'the screen is on the layer canvas');
    await h.screenshot(page, '10-leaderboards');
    await page.keyboard.press('Escape');
    await h.waitForState(page, (st) => st.services.screen === 'none', 'the screen closed');
    await page.waitForTimeout(100);
    assert.equal(await layerAlpha(), 0, 'and wiped from it');
    await page.waitForTimeout(700);  // past the menu's double-Back window
  });

  test('Back twice in the menu ends the game', async () => {
    await page.keyboard.press('Escape');
    await page.waitForTimeout(100);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('ended').hidden, null, { timeout: 5000 });
    const s = await h.state(page);
    assert.equal(s.exit, true);
    assert.equal(await page.evaluate(() => new URL(document.getElementById('again').href).search), '?os=desktop',
                 '"Play again" keeps the page\'s options');
    await page.waitForTimeout(300);
    assert.equal((await h.state(page)).frame, s.frame, 'no frames after the end');
    await h.screenshot(page, '11-ended');
  });

  test('a second tab plays only once the first has handed over', async () => {
    const first = (await h.state(page)).global;
    const second = await browser.context.newPage();
    try {
      await second.goto(server.url + '?os=desktop');
      await second.waitForSelector('#elsewhere:not([hidden])', { timeout: 10000 });
      await second.screenshot({ path: `${h.shotDir}/12-second-tab.png` });
      await second.waitForTimeout(1000);
      assert.equal(await second.evaluate(() => window.gyrelle === undefined), true, 'the waiting tab does not start');
      await second.click('#play-here');
      await second.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
      await second.evaluate(() => window.gyrelle.ready);
      assert.equal(await page.evaluate(() => window.gyrelle.stats().handedOver), true, 'the first tab stopped');
      const taken = await second.evaluate(() => window.gyrelle.state().global);
      assert.deepEqual(taken.games_played, first.games_played, 'with the saves as the first tab left them');
      // Nor does a tab that cannot keep its saves (no IndexedDB) start beside the one that plays.
      const third = await browser.context.newPage();
      try {
        await third.addInitScript(() => { delete window.indexedDB; });
        await third.goto(server.url + '?os=desktop');
        await third.waitForSelector('#elsewhere:not([hidden])', { timeout: 10000 });
        await third.waitForTimeout(1000);
        assert.equal(await third.evaluate(() => window.gyrelle === undefined), true, 'a tab without IndexedDB waits too');
      } finally {
        await third.close();
      }
    } finally {
      await second.close();
    }
  });

  test('the whole download stays under 3 MB', (t) => {
    const bytes = h.siteBytes();
    t.diagnostic(`site: ${(bytes / 1024 / 1024).toFixed(2)} MB`);
    assert.ok(bytes < 3 * 1024 * 1024, `${bytes} bytes`);
  });
});
