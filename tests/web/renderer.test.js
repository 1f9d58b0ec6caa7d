// The page's painter repaints only what changed between pictures, over a
// background it keeps. This checks, during a real game on a phone-sized
// screen at 3x, that the canvas it leaves is the picture a whole repaint of
// the same calls makes, pixel for pixel within a small tolerance: drawing
// clipped to a rectangle may round an edge pixel one level differently.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.js';

let server, browser, page, cdp;

before(async () => {
  server = await h.startServer();
  browser = await h.launch({ width: 390, height: 844, scale: 3 });
  page = browser.page;
  cdp = await browser.context.newCDPSession(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function touch(type, x, y) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
}

// Waits for the next picture the painter finishes and compares the canvas
// with the same picture painted whole on a canvas of its own. Returns how
// many pixels differ at all, by more than `tolerance` in any channel, and
// the largest difference.
function compareNextPicture(tolerance) {
  return page.evaluate((tol) => new Promise((done) => {
    const painter = window.GyrelleWeb.canvas;
    const paintFrame = painter.paintFrame;
    painter.paintFrame = function (f) {
      paintFrame.call(this, f);
      painter.paintFrame = paintFrame;
      const shown = this.el.getContext('2d').getImageData(0, 0, f.w, f.h).data;
      const whole = document.createElement('canvas');
      whole.width = f.w;
      whole.height = f.h;
      const ctx = whole.getContext('2d', { alpha: false });
      const saved = this.ctx;
      this.ctx = ctx;
      this.startPicture(ctx, f);
      for (const op of f.ops) this[op.kind].apply(this, op.args);
      ctx.restore();
      this.ctx = saved;
      const want = ctx.getImageData(0, 0, f.w, f.h).data;
      let differ = 0, beyond = 0, worst = 0;
      for (let i = 0; i < want.length; i += 4) {
        const d = Math.max(Math.abs(want[i] - shown[i]), Math.abs(want[i + 1] - shown[i + 1]), Math.abs(want[i + 2] - shown[i + 2]));
        if (d > 0) differ++;
        if (d > tol) beyond++;
        worst = Math.max(worst, d);
      }
      done({ differ, beyond, worst, pixels: f.w * f.h, ops: f.ops.length });
    };
  }), tolerance);
}

test('repainting only what changed leaves the picture a whole repaint makes', async (t) => {
  await h.openGame(page, server.url);
  const results = [];
  const check = async (what) => {
    const r = await compareNextPicture(2);
    t.diagnostic(`${what}: ${r.ops} calls, ${r.differ} of ${r.pixels} pixels differ at all, ${r.beyond} by more than 2 levels, worst by ${r.worst}`);
    results.push([what, r]);
  };
  await check('the splash');
  let menu = await h.waitForState(page, (s) => s.scene === 'ro_menu' && !s.entities.some((e) => e.kind === 'room_transition'),
                                    'the menu', 20000);
  await page.waitForTimeout(500);
  await check('the menu');
  await page.waitForTimeout(1500);  // the buttons slide into place
  menu = await h.state(page);
  const button = h.entities(menu, 'oneplayer_button')[0];
  const at = await page.evaluate(([x, y, view]) => {
    const r = document.getElementById('game').getBoundingClientRect();
    const s = Math.min(r.width / view.w, r.height / view.h);
    return { x: r.left + (r.width - view.w * s) / 2 + (x - view.x) * s, y: r.top + (r.height - view.h * s) / 2 + (y - view.y) * s };
  }, [button.x, button.y, menu.view]);
  await touch('touchStart', at.x, at.y);
  await page.waitForTimeout(60);
  await touch('touchEnd', at.x, at.y);
  await h.waitForState(page, (s) => s.scene === 'ro_game' && h.entities(s, 'player').length > 0, 'the game');
  // In flight: the flyer, the spikes, the score and the gem move every frame.
  await touch('touchStart', 195, 700);
  for (let i = 0; i < 6; i++) {
    await page.waitForTimeout(150);
    await check(`in flight, ${i + 1}`);
    if (i === 2) await touch('touchEnd', 195, 700);
  }
  for (const [what, r] of results) {
    assert.ok(r.worst <= 8, `${what}: a pixel differs by ${r.worst} levels`);
    assert.ok(r.beyond <= r.pixels * 0.001, `${what}: ${r.beyond} pixels differ by more than 2 levels`);
  }
  assert.deepEqual(browser.problems, []);
});
