// The phone game in one browser engine, whatever drives it: the page loads
// as the phone platform (?os=android, a phone-sized window) fitted as the
// phone build fits that display, every sound decodes, a run plays from the
// menu to the results, the browser's back pauses a run, progress survives a
// reload (and a browser restart where the engine keeps a profile), a second
// tab waits for the first to hand over (with Web Locks and without), and a
// full or cleared storage is named over the game until a copy goes in. An
// engine is
//
//   { open(url), evaluate(fn, ...args), press(x, y), release(), back(),
//     screenshot() -> PNG Buffer, problems() -> [text], close(),
//     openTab(url) -> { evaluate(fn, ...args), close() },
//     withoutLocks(url) -> the same page where the browser has no Web Locks,
//     restart(url)?: the browser started again on its profile }
//
// with page points in CSS pixels.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.js';

const SOUNDS = Object.keys(JSON.parse(readFileSync(join(h.repo, 'assets/sounds.json'), 'utf8'))).length;
const HOLD = { x: 240, y: 560 };  // inside the ring, clear of every button
const GIFT = 10;  // the daily gift's gems

function sleep(ms) {
  return new Promise((ok) => setTimeout(ok, ms));
}

export function engineSuite(name, makeEngine) {
  describe(`the phone game in ${name}`, () => {
    let server, engine;

    before(async () => {
      server = await h.startServer();
      engine = await makeEngine();
    });
    after(async () => {
      await engine?.close();
      await server?.close();
    });

    const state = () => engine.evaluate(() => window.gyrelle.state());
    async function waitFor(test, what, timeout = 20000) {
      const until = Date.now() + timeout;
      let last;
      while (Date.now() < until) {
        last = await state();
        if (test(last)) return last;
        await sleep(50);
      }
      throw new Error(`${name}: timed out waiting for ${what}; last scene ${last?.scene}, frame ${last?.frame}`);
    }
    async function at(x, y) {
      const box = await engine.evaluate(() => {
        const r = document.getElementById('game').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      const p = h.scenePointIn(box, await state(), x, y);
      return { x: Math.round(p.x), y: Math.round(p.y) };
    }
    async function press(x, y) {
      const p = await at(x, y);
      await engine.press(p.x, p.y);
    }
    async function tap(x, y) {
      await press(x, y);
      await sleep(60);
      await engine.release();
    }
    async function shot(file) {
      mkdirSync(h.shotDir, { recursive: true });
      writeFileSync(join(h.shotDir, file), await engine.screenshot());
    }
    async function until(get, what, timeout = 15000) {
      const end = Date.now() + timeout;
      let last;
      while (Date.now() < end) {
        last = await get();
        if (last) return last;
        await sleep(100);
      }
      throw new Error(`${name}: timed out waiting for ${what}`);
    }
    const stats = () => engine.evaluate(() => window.gyrelle.stats());
    async function play() {
      const s = await waitFor(h.menuSettled, 'the menu');
      const button = h.entities(s, 'oneplayer_button')[0];
      await tap(button.x, button.y);
      return waitFor((st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0 &&
                             !st.entities.some((e) => e.kind === 'room_transition'), 'the game');
    }

    test('the page loads as the phone game, fitted to the window', async (t) => {
      await engine.open(server.url + '?os=android');
      const page = await engine.evaluate(() => {
        const r = document.getElementById('game').getBoundingClientRect();
        const [w, h] = window.GyrelleWeb.canvas.size;
        return { css: [r.width, r.height], viewport: [innerWidth, innerHeight], ratio: devicePixelRatio,
                 backing: { w, h },
                 painter: window.GyrelleWeb.canvas.painter };
      });
      const s = await waitFor(h.menuSettled, 'the menu');
      t.diagnostic(`${name} paints the game's pictures in the ${page.painter}`);
      assert.equal(s.os, 'android');
      const ratio = Math.min(page.ratio, 2);
      assert.deepEqual(s.display, { w: Math.round(page.css[0] * ratio), h: Math.round(page.css[1] * ratio) });
      assert.deepEqual(page.css, page.viewport, 'the canvas fills the page');
      assert.deepEqual(page.backing, s.display, 'its backing store is the display');
      assert.ok(s.display.h > s.display.w, `a phone-sized window, not ${s.display.w} x ${s.display.h}`);
      const fitted = h.fittedByTheHarness(s.display);
      assert.deepEqual([s.view, s.port], [fitted.view, fitted.port], 'fitted as the phone build fits it');
      await shot(`engine-${name.toLowerCase()}-menu.png`);
      assert.deepEqual(await engine.problems(), []);
    });

    test('every sound decodes', async (t) => {
      const until = Date.now() + 20000;
      let audio;
      while (Date.now() < until) {
        audio = (await engine.evaluate(() => window.gyrelle.stats())).audio;
        if (audio.decoded + audio.failed >= SOUNDS) break;
        await sleep(100);
      }
      t.diagnostic(`${name}: ${audio.decoded} of ${SOUNDS} decoded, ${audio.failed} failed`);
      assert.equal(audio.failed, 0);
      assert.equal(audio.decoded, SOUNDS);
    });

    test('a run plays: play, hold to climb, crash, results', async () => {
      const game = await play();
      const start = h.entities(game, 'player')[0].fields.radius;
      await press(HOLD.x, HOLD.y);
      await waitFor((st) => {
        const p = h.entities(st, 'player')[0];
        return p && p.fields.active === 1 && p.fields.radius > start + 20;
      }, 'the flyer to climb');
      await waitFor((st) => h.entities(st, 'your_score').length > 0, 'the results');
      await engine.release();
      await sleep(1500);
      await shot(`engine-${name.toLowerCase()}-results.png`);
    });

    test('the browser\'s back pauses a run', async () => {
      await engine.back();  // leaves the results
      // Back counts once the tutorial has gone; till then the flyer is kept
      // mid-ring by holding and letting go by turns. A spike may still end
      // the run first: then another run.
      const glance = () => engine.evaluate(() => {
        const s = window.gyrelle.state();
        const player = s.entities.find((e) => e.kind === 'player' && !e.deactivated);
        return { scene: s.scene, radius: player ? player.fields.radius : null,
                 tutorial: s.entities.some((e) => e.kind === 'draw_tutorial'),
                 paused: s.entities.some((e) => e.kind === 'pause_button' && e.fields.pause === 1) };
      });
      for (let attempt = 1; ; attempt++) {
        await play();
        let holding = false, now;
        const until = Date.now() + 15000;
        while ((now = await glance()).tutorial && now.radius !== null && Date.now() < until) {
          const want = now.radius < 150;
          if (want && !holding) await press(HOLD.x, HOLD.y);
          if (!want && holding) await engine.release();
          holding = want;
        }
        if (holding) await engine.release();
        if (now.radius !== null && !now.tutorial) {
          await engine.back();
          const s = await waitFor((st) => st.scene !== 'ro_game' || h.entities(st, 'your_score').length > 0 ||
                                          st.entities.some((e) => e.kind === 'pause_button' && e.fields.pause === 1),
                                  'the pause');
          if (s.scene === 'ro_game' && !h.entities(s, 'your_score').length) break;
        }
        assert.ok(attempt < 3, 'a run lasts till the tutorial has gone');
        await waitFor((st) => h.entities(st, 'your_score').length > 0, 'the results');
        await engine.back();
      }
      await shot(`engine-${name.toLowerCase()}-paused.png`);
      assert.deepEqual(await engine.problems(), []);
    });

    test('progress survives a reload, and a browser restart where it keeps a profile, the page hidden at once', async (t) => {
      const url = server.url + '?os=android';
      await engine.open(url);
      const s = await waitFor(h.menuSettled, 'the menu');
      const gift = h.entities(s, 'dailygift_button')[0];
      assert.equal(gift.fields.availabe, 1, 'the gift is ready');
      await tap(gift.x, gift.y);
      await waitFor((st) => st.global.coins === s.global.coins + GIFT, 'the gift\'s gems');
      await engine.evaluate(h.hideAtOnce);
      await until(async () => !(await stats()).storageBusy, 'the copy');
      const again = [() => engine.open(url)];
      if (engine.restart) again.push(() => engine.restart(url));
      else t.diagnostic(`${name} keeps no profile across a restart here: a reload only`);
      for (const open of again) {
        await open();
        const st = await waitFor(h.menuSettled, 'the menu again');
        assert.equal(st.global.coins, s.global.coins + GIFT);
        assert.equal(h.entities(st, 'dailygift_button')[0].fields.availabe, 0, 'and the gift is taken');
      }
    });

    const locks = { 'with Web Locks': (url) => url, 'with the page\'s own lock': (url) => engine.withoutLocks(url) };
    for (const [how, where] of Object.entries(locks)) {
      test(`a second tab waits ${how}, and plays once the first hands over`, async () => {
        const url = where(server.url) + '?os=android';
        await engine.open(url);
        assert.equal(await engine.evaluate(() => 'locks' in navigator), how === 'with Web Locks');
        const tab = await engine.openTab(url);
        try {
          const waiting = () => tab.evaluate(() => !document.getElementById('elsewhere').hidden && window.gyrelle === undefined);
          await until(waiting, 'the second tab to say the game plays elsewhere');
          await sleep(1000);
          assert.equal(await waiting(), true, 'and not to start');
          assert.equal((await stats()).handedOver, false, 'the first plays on');
          await tab.evaluate(() => document.getElementById('play-here').click());
          await until(() => tab.evaluate(() => window.gyrelle !== undefined), 'the second tab to start');
          assert.equal((await stats()).handedOver, true, 'the first stopped');
        } finally {
          await tab.close();
        }
      });
    }

    test('a full storage, then a cleared one, is named over the game until a copy goes in', async () => {
      await engine.open(h.hooked(server.url, 'storage-full', '?os=android'));
      const s = await waitFor(h.menuSettled, 'the menu');
      const music = h.entities(s, 'music_button')[0];
      await tap(music.x + 24, music.y);  // it hangs right of its point at the left edge
      await waitFor((st) => st.global.Music !== s.global.Music, 'the music switched');
      const named = (trouble, why) => until(() => engine.evaluate((t, w) => {
        const st = window.gyrelle.stats();
        return st.storageTrouble === t && st.storageNotice &&
          document.getElementById('saves').innerText === `Your progress can't be saved in this browser\n${w}`;
      }, trouble, why), `the notice of ${trouble} storage`);
      const kept = () => until(async () => {
        const st = await stats();
        return st.storageTrouble === null && !st.storageNotice && !st.storageBusy;
      }, 'a copy to go in');
      await named('full', 'The browser\'s storage is full.');
      await shot(`engine-${name.toLowerCase()}-saves-full.png`);
      await engine.evaluate(() => { window.storageFull = false; });
      await kept();
      await engine.evaluate(() => new Promise((done) => { indexedDB.deleteDatabase('/data').onsuccess = done; }));
      await named('cleared', 'The browser\'s storage was cleared while playing.');
      await kept();
      await engine.open(server.url + '?os=android');
      assert.equal((await waitFor(h.menuSettled, 'the menu')).global.Music, 1 - s.global.Music, 'the switch is kept');
      assert.deepEqual(await engine.problems(), []);
    });
  });
}
