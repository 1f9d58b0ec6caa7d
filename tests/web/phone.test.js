// The browser build on phones and tablets, in Chromium's device emulation
// (a touch screen, no mouse, the device's pixel density): the page runs the
// game as the phone platform, fitted to the page's size in device pixels
// exactly as `--os android --display WxH` fits it; a tall phone is filled
// to its edges; a turned page shows the fitted picture whole, and the next
// scene is fitted to it; a whole run plays by touch; the browser's back is
// the game's Back; ?os= chooses the platform; and the page opens web
// addresses only.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import * as h from './harness.js';

// CSS size and pixel ratio; the display the game sees is their product,
// with the ratio taken at most 2 (a denser screen gets a 2x picture).
const DEVICES = [
  { name: '390x844-3x', width: 390, height: 844, scale: 3, display: { w: 780, h: 1688 }, view: { w: 480, h: 1038 } },
  { name: '1080x2340', width: 360, height: 780, scale: 3, display: { w: 720, h: 1560 }, view: { w: 480, h: 1040 } },
  { name: 'tablet-768x1024-2x', width: 768, height: 1024, scale: 2, display: { w: 1536, h: 2048 } },
  { name: 'turned-844x390-3x', width: 844, height: 390, scale: 3, display: { w: 1688, h: 780 } },
  // Landscape at least 800 tall: the whole area in the middle, not a view as wide as the screen.
  { name: 'tablet-turned-1024x768-2x', width: 1024, height: 768, scale: 2, display: { w: 2048, h: 1536 },
    port: { x: 563, y: 0, w: 921, h: 1536 } },
];

// Sends a touch through Chromium's protocol at a scene point (none to end it).
async function touch(page, cdp, type, x, y) {
  const p = type === 'touchEnd' ? null : await h.pagePoint(page, x, y);
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
}

async function tap(page, cdp, x, y) {
  await touch(page, cdp, 'touchStart', x, y);
  await page.waitForTimeout(60);
  await touch(page, cdp, 'touchEnd');
}

async function menu(page) {
  return h.waitForState(page, h.menuSettled, 'the menu, settled', 20000);
}

async function canvasLayout(page) {
  const layout = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { css: [r.width, r.height], viewport: [innerWidth, innerHeight] };
  });
  return { ...layout, backing: await h.canvasBacking(page) };
}

// Pure black pixels along the four edges of a PNG, decoded by the page.
async function blackEdges(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const black = [];
    const probe = (x, y) => {
      const d = ctx.getImageData(x, y, 1, 1).data;
      if (d[0] + d[1] + d[2] < 12) black.push([x, y]);
    };
    for (let i = 0; i <= 48; i++) {
      const x = Math.round((i * (img.width - 1)) / 48), y = Math.round((i * (img.height - 1)) / 48);
      probe(x, 0);
      probe(x, img.height - 1);
      probe(0, y);
      probe(img.width - 1, y);
    }
    return { size: { w: img.width, h: img.height }, black };
  }, png.toString('base64'));
}

describe('on a phone or tablet', () => {
  let server;
  before(async () => { server = await h.startServer(); });
  after(async () => { await server?.close(); });

  for (const device of DEVICES) {
    test(`${device.name}: the phone game, fitted to the page in device pixels`, async () => {
      const browser = await h.launch({ ...device, mobile: true });
      try {
        const { page } = browser;
        await h.openGame(page, server.url);
        const s = await menu(page);
        assert.equal(s.os, 'android', 'a touch-first device is the phone platform');
        assert.deepEqual(s.display, device.display, 'the display is the page in device pixels');
        const layout = await canvasLayout(page);
        assert.deepEqual(layout.css, layout.viewport, 'the canvas fills the page');
        assert.deepEqual(layout.backing, device.display, 'its backing store is the display');
        // The very fitting of the phone build's start-up at that display.
        const fitted = h.fittedByTheHarness(device.display);
        assert.deepEqual(s.view, fitted.view);
        assert.deepEqual(s.port, fitted.port);
        if (device.view) {
          assert.deepEqual(s.view, { x: 0, y: 0, ...device.view });
          assert.deepEqual(s.port, { x: 0, y: 0, ...device.display }, 'a tall phone is filled');
        }
        if (device.port) {
          assert.deepEqual(s.view, { x: 0, y: 0, w: 480, h: 800 }, 'the whole play area');
          assert.deepEqual(s.port, device.port, 'centred');
        }
        // The wheel sits in the middle of the view: its left arrow points left, its right one right.
        const arrows = h.entities(s, 'mode_changer').sort((a, b) => a.x - b.x);
        assert.deepEqual(arrows.map((a) => [a.x, Math.sign(a.image_xscale)]), [[116, -1], [364, 1]]);
        // Never cut, never distorted.
        const { port, view } = s;
        assert.ok(port.x >= 0 && port.y >= 0 && port.x + port.w <= s.display.w && port.y + port.h <= s.display.h);
        assert.ok(Math.abs(port.w / view.w - port.h / view.h) < 0.01 * (port.h / view.h), 'square pixels');
        assert.equal(s.global.max_w, view.w);
        assert.equal(s.global.max_h, view.h);
        await h.screenshot(page, `phone-${device.name}`);
        assert.deepEqual(browser.problems, []);
      } finally {
        await browser.close();
      }
    });
  }

  test('a tall phone\'s screenshot has no bars', async () => {
    const browser = await h.launch({ width: 360, height: 780, scale: 3, mobile: true });
    try {
      const { page } = browser;
      await h.openGame(page, server.url);
      await menu(page);
      const png = await page.screenshot({ path: join(h.shotDir, 'phone-tall-menu.png') });
      const edges = await blackEdges(page, png);
      assert.deepEqual(edges.size, { w: 1080, h: 2340 });
      assert.deepEqual(edges.black, [], 'no black along any edge');
    } finally {
      await browser.close();
    }
  });

  test('a turned page shows the fitted picture whole, centred and undistorted', async () => {
    const browser = await h.launch({ width: 390, height: 844, scale: 3, mobile: true });
    try {
      const { page } = browser;
      await h.openGame(page, server.url);
      const before = await menu(page);
      const [upright] = await h.canvasPixels(page, [[585, 4]]);
      await page.setViewportSize({ width: 844, height: 390 });
      await page.waitForTimeout(400);
      const s = await h.state(page);
      assert.deepEqual(s.display, before.display, 'the game keeps the display it started with');
      assert.deepEqual([s.view, s.port], [before.view, before.port], 'and its fitting');
      const layout = await canvasLayout(page);
      assert.deepEqual(layout.backing, { w: 1688, h: 780 });
      // 780 x 1688 scaled by 780 / 1688 into the middle of 1688 x 780.
      const w = (780 * 780) / 1688, left = (1688 - w) / 2;
      const [barL, barR, top, bottom, edgeL, edgeR] = await h.canvasPixels(page, [
        [Math.floor(left) - 4, 390], [Math.ceil(left + w) + 4, 390],
        [844, 1], [844, 778], [Math.ceil(left) + 2, 390], [Math.floor(left + w) - 3, 390],
      ]);
      assert.deepEqual([barL, barR], [[0, 0, 0], [0, 0, 0]], 'bars at the sides');
      assert.deepEqual(top, upright, 'the top of the picture is on the screen');
      for (const p of [bottom, edgeL, edgeR]) assert.notDeepEqual(p, [0, 0, 0], 'nothing cut off');
      await h.screenshot(page, 'phone-turned-later');
      await page.setViewportSize({ width: 390, height: 844 });
      await page.waitForTimeout(400);
      assert.deepEqual((await canvasLayout(page)).backing, before.display, 'and back again');
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  test('turned upright, the next scene fills the new shape; a run under way keeps its fit to its end', async () => {
    const browser = await h.launch({ width: 844, height: 390, scale: 2, mobile: true });
    try {
      const { page } = browser;
      const cdp = await browser.context.newCDPSession(page);
      await h.openGame(page, server.url);
      const sideways = await menu(page);
      assert.deepEqual(sideways.display, { w: 1688, h: 780 });
      const button = h.entities(sideways, 'oneplayer_button')[0];
      await tap(page, cdp, button.x, button.y);
      const game = await h.waitForState(page, (st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0,
                                        'the game');

      await page.setViewportSize({ width: 390, height: 844 });
      await h.waitFor(() => page.evaluate(() => {
        const d = window.gyrelle.stats().display;
        return d && d.w === 780 && d.h === 1688 ? d : null;
      }), 'the page to tell the game of its new shape');
      // The run goes on in the fit it started with, scaled whole into the
      // upright page, to its end: a tap sets the flyer off, and it falls.
      const turned = await h.state(page);
      await tap(page, cdp, 240, 560);
      const ended = await h.waitForState(page, (st) => h.entities(st, 'your_score').length > 0, 'the end of the run');
      const size = ({ w, h }) => ({ w, h });  // a crash shakes the view's offset
      for (const st of [turned, ended]) {
        assert.equal(st.scene, 'ro_game');
        assert.deepEqual([size(st.view), st.port, st.display], [size(game.view), game.port, sideways.display]);
        assert.equal(st.global.max_h, 800);
      }
      await h.waitForState(page, (st) => h.entities(st, 'home_button').length > 0, 'the home button');
      await page.keyboard.press('Escape');

      // The menu is fitted as an upright start is.
      const upright = await menu(page);
      assert.deepEqual(upright.display, { w: 780, h: 1688 });
      assert.deepEqual({ view: upright.view, port: upright.port }, h.fittedByTheHarness(upright.display));
      assert.deepEqual(upright.view, { x: 0, y: 0, w: 480, h: 1038 });
      assert.equal(upright.global.max_h, 1038);
      assert.equal(h.entities(upright, 'menu_ctrl')[0].fields.mc_orbity, 1038, 'laid out for it');
      assert.deepEqual(await h.canvasBacking(page), { w: 780, h: 1688 });
      await h.screenshot(page, 'phone-turned-upright-menu');
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });

  describe('a whole run by touch, and the browser\'s back', () => {
    let browser, page, cdp;
    before(async () => {
      browser = await h.launch({ width: 390, height: 844, scale: 3, mobile: true });
      page = browser.page;
      cdp = await browser.context.newCDPSession(page);
      await page.goto('about:blank');  // a page to go back to
      await h.openGame(page, server.url);
    });
    after(async () => { await browser?.close(); });

    const touchHere = (type, x, y) => touch(page, cdp, type, x, y);
    const tapHere = (x, y) => tap(page, cdp, x, y);
    async function play() {
      const s = await menu(page);
      const button = h.entities(s, 'oneplayer_button')[0];
      await tapHere(button.x, button.y);
      return h.waitForState(page, (st) => st.scene === 'ro_game' && h.entities(st, 'player').length > 0 &&
                                          !st.entities.some((e) => e.kind === 'room_transition'), 'the game');
    }
    // Holds and lets go by turns to keep the flyer mid-ring until the
    // tutorial has gone (Back counts only then). False if it crashed first.
    async function flyPastTheTutorial() {
      let holding = false, st;
      const until = Date.now() + 15000;
      for (;;) {
        st = await h.state(page);
        const p = h.entities(st, 'player')[0];
        if (!p || h.entities(st, 'draw_tutorial').length === 0 || Date.now() > until) break;
        const want = p.fields.radius < 150;
        if (want !== holding) await touchHere(want ? 'touchStart' : 'touchEnd', 240, 560);
        holding = want;
      }
      if (holding) await touchHere('touchEnd');
      return h.entities(st, 'player').length > 0 && h.entities(st, 'draw_tutorial').length === 0;
    }
    async function back() {
      await page.goBack({ waitUntil: 'commit' });
    }

    test('a run plays by touch: play, hold to climb, crash, results', async () => {
      const game = await play();
      const start = h.entities(game, 'player')[0].fields.radius;
      await touchHere('touchStart', 240, 560);
      await h.waitForState(page, (st) => {
        const p = h.entities(st, 'player')[0];
        return p && p.fields.active === 1 && p.fields.radius > start + 20;
      }, 'the flyer to climb');
      await h.screenshot(page, 'phone-run-climbing');
      await h.waitForState(page, (st) => h.entities(st, 'your_score').length > 0, 'the results');
      await touchHere('touchEnd');
      await page.waitForTimeout(1500);
      await h.screenshot(page, 'phone-run-results');
    });

    test('Back leaves the results for the menu, and the page stays', async () => {
      await back();
      await h.waitForState(page, (st) => st.scene === 'ro_menu', 'the menu');
      assert.equal(new URL(page.url()).origin, new URL(server.url).origin);
      assert.equal(await page.evaluate(() => history.state && history.state.gyrelle), 'back', 'Back is caught again');
    });

    test('Back leaves the credits', async () => {
      const s = await menu(page);
      const button = h.entities(s, 'credits_button').find((b) => Math.abs(b.x - b.fields.xtarget) < 2);
      assert.ok(button, 'the credits button has slid in');
      await tapHere(button.x - 24, button.y);  // it hangs left of its point at the right edge
      await h.waitForState(page, (st) => st.scene === 'ro_credits' && !st.entities.some((e) => e.kind === 'room_transition'),
                           'the credits');
      await back();
      await h.waitForState(page, (st) => st.scene === 'ro_menu', 'the menu again');
    });

    test('Back pauses a run', async () => {
      // A spike may end a run before its tutorial has gone: then another.
      for (let attempt = 1; ; attempt++) {
        await play();
        if (await flyPastTheTutorial()) {
          await back();
          const s = await h.waitForState(page, (st) => st.scene !== 'ro_game' || h.entities(st, 'your_score').length > 0 ||
                                                       st.entities.some((e) => e.kind === 'pause_button' && e.fields.pause === 1),
                                         'the pause');
          if (s.scene === 'ro_game' && !h.entities(s, 'your_score').length) break;
        }
        assert.ok(attempt < 3, 'a run lasts till the tutorial has gone');
        await h.waitForState(page, (st) => h.entities(st, 'your_score').length > 0, 'the results');
        await back();
      }
      await h.screenshot(page, 'phone-paused');
      await tapHere(240, 560);  // the next touch resumes
      await h.waitForState(page, (st) => st.entities.some((e) => e.kind === 'pause_button' && e.fields.pause === 0),
                           'the game to go on');
    });

    test('Back twice in the menu lets the browser leave the page', async () => {
      await h.waitForState(page, (st) => h.entities(st, 'your_score').length > 0, 'the results', 30000);
      await back();
      await menu(page);
      await page.waitForTimeout(700);  // past the first Back's window
      await back();
      await page.waitForTimeout(100);
      await back();
      await page.waitForURL('about:blank', { timeout: 5000 });
      assert.deepEqual(browser.problems, []);
    });
  });

  test('?os= chooses the platform', async () => {
    const phone = await h.launch({ width: 390, height: 844, scale: 3, mobile: true });
    try {
      await h.openGame(phone.page, server.url + '?os=desktop');
      const s = await menu(phone.page);
      assert.equal(s.os, 'desktop');
      assert.deepEqual(s.display, { w: 480, h: 800 });
      assert.deepEqual(s.view, { x: 0, y: 0, w: 480, h: 800 });
      const [bar] = await h.canvasPixels(phone.page, [[585, 4]]);
      assert.deepEqual(bar, [0, 0, 0], 'the desktop game letterboxed');
    } finally {
      await phone.close();
    }
    const desktop = await h.launch({ width: 405, height: 720, scale: 2, touch: false });
    try {
      await h.openGame(desktop.page, server.url);
      assert.equal((await h.state(desktop.page)).os, 'desktop', 'a mouse is the desktop');
      await h.openGame(desktop.page, server.url + '?os=android');
      const s = await menu(desktop.page);
      assert.equal(s.os, 'android');
      assert.deepEqual(s.display, { w: 810, h: 1440 });
      assert.deepEqual(s.view, { x: 0, y: 0, w: 480, h: 853 });
    } finally {
      await desktop.close();
    }
  });

  test('the page opens web addresses only', async () => {
    const browser = await h.launch({ width: 390, height: 844, scale: 3, mobile: true });
    try {
      const { page } = browser;
      await h.openGame(page, server.url);
      const refused = ['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,hi', 'mailto:a@b.example',
                       'intent://x#Intent;end', 'https:', 'http://', 'ftp://example.com/'];
      const stats = await page.evaluate((urls) => {
        for (const u of urls) window.GyrelleWeb.page.openUrl(u, '');
        return window.gyrelle.stats();
      }, refused);
      assert.deepEqual(stats.opened, []);
      assert.deepEqual(stats.refused, refused);
      assert.equal(browser.context.pages().length, 1, 'no window opened');
    } finally {
      await browser.close();
    }
  });
});
