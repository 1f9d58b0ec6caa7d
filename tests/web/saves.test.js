// The player's saves in Chromium, on a 390 x 844 phone: progress survives a
// browser restart; a page hidden, or going away without being hidden, has
// the game pause (and save) at once; when progress cannot be kept (no
// IndexedDB, the storage full, or cleared while playing) the page says so
// over the game, keeps trying, and says no more once a copy is kept; and
// one tab plays at a time on a page without Web Locks too (plain http from
// a host other than localhost), where a tab that lost its lock writes no
// more.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.js';

const PHONE = { width: 390, height: 844, scale: 3, mobile: true };
const HOLD = { x: 240, y: 560 };  // inside the ring, clear of every button
const GIFT = 10;  // gems

const stats = (page) => page.evaluate(() => window.gyrelle.stats());
const menu = (page) => h.waitForState(page, h.menuSettled, 'the menu, settled', 20000);

async function open(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
  await page.evaluate(() => window.gyrelle.ready);
}

// Until every copy to IndexedDB under way is in.
async function copied(page) {
  await page.waitForFunction(() => !window.gyrelle.stats().storageBusy, null, { timeout: 10000 });
}

async function play(page) {
  const s = await menu(page);
  const button = h.entities(s, 'oneplayer_button')[0];
  await h.tapAt(page, button.x, button.y);
  return h.waitForState(page, (st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0 &&
                                      !st.entities.some((e) => e.kind === 'room_transition'), 'the game');
}

// The menu's music switch: a setting saved at once.
async function switchMusic(page) {
  const s = await menu(page);
  const button = h.entities(s, 'music_button')[0];
  await h.tapAt(page, button.x + 24, button.y);  // it hangs right of its point at the left edge
  return h.waitForState(page, (st) => st.global.Music !== s.global.Music, 'the music switched');
}

// In the page, frame by frame: the flyer is held up to the height of the
// gem on the ring and let fall below it, by touches on the canvas, until it
// picks one up; then, in that same frame, the page is hidden with no frame
// after. Resolves to what happened.
function pickUpAGemThenHide({ x, y, seconds }) {
  const canvas = document.getElementById('game');
  const touch = (type) => canvas.dispatchEvent(new PointerEvent(type, {
    bubbles: true, cancelable: true, pointerId: 7, pointerType: 'touch', isPrimary: true, clientX: x, clientY: y,
  }));
  const coins = () => window.gyrelle.state().global.coins;
  const start = coins();
  const until = performance.now() + seconds * 1000;
  let holding = false;
  return new Promise((resolve) => {
    const step = () => {
      const s = window.gyrelle.peek(['player', 'coin']);
      const flyer = s.entities.find((e) => e.kind === 'player');
      if (!flyer || performance.now() > until) {
        if (holding) touch('pointerup');
        resolve({ picked: false });
        return;
      }
      if (coins() > start) {
        const frame = s.frame;
        window.requestAnimationFrame = () => 0;
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        resolve({ picked: true, coins: coins(), frame });
        return;
      }
      const gem = s.entities.find((e) => e.kind === 'coin' && !e.fields.die);
      const want = flyer.fields.active === 0 || flyer.fields.radius < (gem ? gem.fields.radius : 140);
      if (want !== holding) touch(want ? 'pointerdown' : 'pointerup');
      holding = want;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

describe('the saves', () => {
  let server, profile, browser, page;

  before(async () => {
    server = await h.startServer();
    profile = mkdtempSync(join(tmpdir(), 'gyrelle-saves-'));
  });
  after(async () => {
    await browser?.close();
    rmSync(profile, { recursive: true, force: true });
    await server?.close();
  });

  // The browser started afresh on the same profile, as a player reopens it.
  async function restart(url = server.url) {
    await browser?.close();
    browser = await h.launch({ ...PHONE, profile });
    page = browser.page;
    await open(page, url);
  }

  test('the daily gift survives a browser restart, the page hidden at once and the browser closed', async () => {
    await restart();
    const s = await menu(page);
    const gift = h.entities(s, 'dailygift_button')[0];
    assert.equal(gift.fields.availabe, 1, 'a new player\'s gift is ready');
    await h.tapAt(page, gift.x, gift.y);
    await h.waitForState(page, (st) => st.global.coins === s.global.coins + GIFT, 'the gift\'s gems');
    await page.evaluate(h.hideAtOnce);
    await copied(page);
    await restart();
    const again = await menu(page);
    assert.equal(again.global.coins, s.global.coins + GIFT);
    assert.equal(h.entities(again, 'dailygift_button')[0].fields.availabe, 0, 'and the gift is taken');
    assert.equal((await stats(page)).storageKept, true);
    assert.deepEqual(browser.problems, []);
  });

  // Closing a tab, or a navigation, may give no visibilitychange first; a
  // page in the background may be frozen.
  for (const [type, target] of [['pagehide', 'window'], ['freeze', 'document']]) {
    test(`a ${type} with no visibilitychange before pauses the run at once`, async () => {
      await open(page, server.url);
      await play(page);
      await h.tapAt(page, HOLD.x, HOLD.y);
      await page.waitForTimeout(300);
      const paused = await page.evaluate(([type, target]) => {
        window.requestAnimationFrame = () => 0;
        (target === 'window' ? window : document).dispatchEvent(new Event(type));
        const pause = window.gyrelle.state().entities.find((e) => e.kind === 'pause_button');
        return pause && pause.fields.pause;
      }, [type, target]);
      assert.equal(paused, 1, 'paused within the event, before the page may be gone');
    });
  }

  // The game saves what only memory holds in the frame the page being
  // hidden gives it (the system's background event), not only at a run's end.
  test('a hidden page keeps the gems picked up in a run', async () => {
    await open(page, server.url);
    const saved = (await menu(page)).global.coins;
    let got = { picked: false };
    for (let run = 1; run <= 5 && !got.picked; run++) {
      await play(page);
      const p = await h.pagePoint(page, HOLD.x, HOLD.y);
      got = await page.evaluate(pickUpAGemThenHide, { x: p.x, y: p.y, seconds: 20 });
      if (!got.picked) await open(page, server.url);
    }
    assert.ok(got.picked, 'a gem picked up in one of five runs');
    assert.equal(got.coins, saved + 1);
    await copied(page);
    await restart();
    assert.equal((await menu(page)).global.coins, saved + 1, 'the gem is kept');
  });

  describe('when progress cannot be kept, the page says so over the game', () => {
    async function notice(trouble, why) {
      await page.waitForFunction((t) => window.gyrelle.stats().storageTrouble === t, trouble, { timeout: 10000 });
      const shown = await page.evaluate(() => {
        const box = document.getElementById('saves');
        const r = box.getBoundingClientRect();
        return { hidden: box.hidden, text: box.innerText, top: r.top, bottom: r.bottom, width: r.width,
                 touchable: getComputedStyle(box).pointerEvents !== 'none' };
      });
      assert.equal(shown.hidden, false);
      assert.equal(shown.text, `Your progress can't be saved in this browser\n${why}`);
      assert.ok(shown.top > PHONE.height * 0.8, `along the bottom, clear of the ring and the score (${shown.top})`);
      assert.ok(shown.width < PHONE.width, 'within the screen');
      assert.equal(shown.touchable, false, 'touches go through it to the game');
    }
    async function keptAgain() {
      await page.waitForFunction(() => {
        const s = window.gyrelle.stats();
        return s.storageTrouble === null && !s.storageNotice && !s.storageBusy;
      }, null, { timeout: 10000 });
    }

    test('without IndexedDB: it plays, and says storage is off', async () => {
      await open(page, h.hooked(server.url, 'no-indexeddb'));
      await notice('unavailable', 'Storage is turned off or unavailable.');
      await menu(page);
      await h.screenshot(page, 'saves-unavailable');
      assert.equal((await stats(page)).storageKept, false);
      await h.tapAt(page, HOLD.x, HOLD.y);  // through the notice
    });

    test('with the storage full: it says so, and once a copy goes in, no more; the copy is whole', async () => {
      await open(page, h.hooked(server.url, 'storage-full'));
      const before = (await menu(page)).global;
      const music = (await switchMusic(page)).global.Music;
      await notice('full', 'The browser\'s storage is full.');
      await h.screenshot(page, 'saves-full');
      await page.evaluate(() => { window.storageFull = false; });
      await keptAgain();
      await restart();
      const after = (await menu(page)).global;
      assert.equal(after.Music, music, 'the switch that could not be kept at first');
      assert.equal(after.coins, before.coins, 'and all the rest');
    });

    // The browser's own "clear site data" closes the page's connection; a
    // deletion from another tab asks the page to let go of it.
    const clears = {
      'by the browser': async () => {
        const cdp = await browser.context.newCDPSession(page);
        await cdp.send('Storage.clearDataForOrigin', { origin: new URL(server.url).origin, storageTypes: 'indexeddb' });
      },
      'from another tab': async () => {
        const other = await browser.context.newPage();
        await other.goto(server.url + 'manifest.webmanifest');
        await other.evaluate(() => new Promise((done) => { indexedDB.deleteDatabase('/data').onsuccess = done; }));
        await other.close();
      },
    };
    for (const [how, clear] of Object.entries(clears)) {
      test(`with the storage cleared ${how} while playing: it says so, and writes everything again`, async () => {
        await open(page, server.url);
        const before = (await menu(page)).global;
        assert.ok(before.coins >= GIFT, 'something to keep');
        await clear();
        await notice('cleared', 'The browser\'s storage was cleared while playing.');
        if (how === 'by the browser') await h.screenshot(page, 'saves-cleared');
        await keptAgain();
        await restart();
        const after = (await menu(page)).global;
        assert.equal(after.coins, before.coins);
        assert.deepEqual(after.games_played, before.games_played);
        assert.equal(after.Music, before.Music);
      });
    }
  });
});

// A page over plain http from a host other than localhost has no secure
// context, and so no Web Locks: the page's own lock keeps to one tab.
describe('one tab plays, without Web Locks', () => {
  let server, browser, url;

  before(async () => {
    server = await h.startServer();
    browser = await h.launch({ ...PHONE, args: ['--host-resolver-rules=MAP gyrelle.test 127.0.0.1'] });
    url = `http://gyrelle.test:${new URL(server.url).port}/`;
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const refused = async (tab) => {
    await tab.waitForSelector('#elsewhere:not([hidden])', { timeout: 10000 });
    await tab.waitForTimeout(1000);
    assert.equal(await tab.evaluate(() => window.gyrelle === undefined), true, 'and does not start');
  };

  test('a second tab is refused, and plays once the first hands over', async () => {
    const first = browser.page;
    await open(first, url);
    assert.deepEqual(await first.evaluate(() => [isSecureContext, 'locks' in navigator]), [false, false]);
    const s = await menu(first);
    await h.tapAt(first, h.entities(s, 'dailygift_button')[0].x, h.entities(s, 'dailygift_button')[0].y);
    const earned = (await h.waitForState(first, (st) => st.global.coins === s.global.coins + GIFT, 'the gift')).global;

    const second = await browser.context.newPage();
    await second.goto(url);
    await refused(second);
    assert.equal((await stats(first)).handedOver, false, 'the first plays on');
    await second.screenshot({ path: join(h.shotDir, 'saves-lease-second-tab.png') });
    await second.click('#play-here');
    await second.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
    await second.evaluate(() => window.gyrelle.ready);
    assert.equal((await stats(first)).handedOver, true, 'the first stopped');
    assert.equal(await first.isVisible('#elsewhere'), true, 'and offers to play there again');
    assert.equal((await h.state(second)).global.coins, earned.coins, 'with the saves as the first left them');
    await first.close();
    browser.page = second;
  });

  test('a tab whose lock was taken from it stops, and never writes again', async () => {
    const page = browser.page;
    await menu(page);
    // Another page's name on the lease, as when this one was silent too long.
    await page.evaluate(() => localStorage.setItem('gyrelle-play-lease', JSON.stringify({ owner: 'another', at: Date.now() })));
    await page.waitForSelector('#elsewhere:not([hidden])', { timeout: 5000 });
    assert.equal((await stats(page)).handedOver, true);
    const keys = await page.evaluate(async () => {
      // What the game writes from now on stays in the page.
      window.GyrelleWeb.storage.fs.writeFile('/data/written-after', 'x');
      window.GyrelleWeb.storage.flush();
      await new Promise((done) => setTimeout(done, 500));
      const db = await new Promise((done) => { indexedDB.open('/data').onsuccess = (e) => done(e.target.result); });
      const all = await new Promise((done) => {
        db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys().onsuccess = (e) => done(e.target.result);
      });
      db.close();
      return all;
    });
    assert.ok(keys.includes('/data/gyrelle.json'), keys.join(' '));
    assert.ok(!keys.includes('/data/written-after'), 'nothing written after the lock was lost');
    // Playing here again waits till the other page's lease runs out.
    await page.click('#play-here');
    await page.waitForFunction(() => window.gyrelle !== undefined, null, { timeout: 15000 });
    await page.evaluate(() => window.gyrelle.ready);
    await menu(page);
    assert.deepEqual(browser.problems, []);
  });
});
