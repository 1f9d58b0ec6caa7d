// The page's painter repaints only what changed between pictures, over a
// background it keeps, and takes short cuts a browser paints faster (kept
// lines of text, turned sprites kept drawn, bilinear filtering). This
// checks, during a real game on a phone-sized screen (a 3x one, which the
// page backs at 2x), that the canvas
// it leaves is the picture a whole repaint of the same calls makes, pixel
// for pixel within a small tolerance (drawing clipped to a rectangle may
// round an edge pixel one level differently), and that it looks as the
// reference picture does: every call drawn directly, with the finest
// filtering, as the painter first drew every picture.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.js';

// Against the reference, only the edges of art may differ: bilinear
// against finer filtering, and a solid polygon filled as a shape against
// its image resampled, whose edge is a little softer. So a pixel may be off
// by up to 88 levels where an edge runs through it (about 77 is seen: at 2x
// an edge pixel covers more of the art than at 3x), at most 1 % of pixels by
// more than 2 levels (about 0.8 % on the menu, its text and its filtered
// sprites, by 16 levels at most), and seen from a viewer's distance (each
// pixel the mean of its 3 x 3 neighbourhood) the pictures stay within 20
// levels (about 16 is seen).
const REFERENCE_WORST = 88;
const REFERENCE_SHARE = 0.01;
const REFERENCE_BLURRED_WORST = 20;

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
// with the same picture painted whole on a canvas of its own (`whole`), and
// with the reference picture (`reference`). Each says how many pixels
// differ at all, by more than `tolerance` in any channel, and the largest
// difference. Both are painted by the page's own painter, with the same art
// and fonts, wherever the game's pictures are painted.
function compareNextPicture(tolerance) {
  return page.evaluate(async (tol) => {
    const GW = window.GyrelleWeb;
    const { data: shown, picture: f } = await GW.canvas.readPicture(true);
    const painter = GW.canvas.local;
    for (const op of f.ops) if (op.kind === 'sprite') await painter.art.decoded(op.file);
    const compare = (reference) => {
      const other = document.createElement('canvas');
      other.width = f.w;
      other.height = f.h;
      const ctx = other.getContext('2d', { alpha: false });
      painter.paintWhole(ctx, f, reference);
      const want = ctx.getImageData(0, 0, f.w, f.h).data;
      let differ = 0, beyond = 0, worst = 0;
      for (let i = 0; i < want.length; i += 4) {
        const d = Math.max(Math.abs(want[i] - shown[i]), Math.abs(want[i + 1] - shown[i + 1]), Math.abs(want[i + 2] - shown[i + 2]));
        if (d > 0) differ++;
        if (d > tol) beyond++;
        worst = Math.max(worst, d);
      }
      // The largest difference of a channel's 3 x 3 means.
      const { w, h } = f;
      let blurredWorst = 0;
      const rows = new Float64Array(w);
      for (let ch = 0; ch < 3; ch++) {
        const diff = new Int16Array(w * h);
        for (let i = 0; i < w * h; i++) diff[i] = want[i * 4 + ch] - shown[i * 4 + ch];
        for (let y = 1; y < h - 1; y++) {
          for (let x = 0; x < w; x++) rows[x] = diff[(y - 1) * w + x] + diff[y * w + x] + diff[(y + 1) * w + x];
          for (let x = 1; x < w - 1; x++) blurredWorst = Math.max(blurredWorst, Math.abs(rows[x - 1] + rows[x] + rows[x + 1]) / 9);
        }
      }
      return { differ, beyond, worst, blurredWorst };
    };
    return { whole: compare(false), reference: compare(true), pixels: f.w * f.h, ops: f.ops.length };
  }, tolerance);
}

test('repainting only what changed leaves the picture a whole repaint makes', async (t) => {
  await h.openGame(page, server.url);
  const results = [];
  const check = async (what) => {
    const r = await compareNextPicture(2);
    for (const against of ['whole', 'reference']) {
      const c = r[against];
      t.diagnostic(`${what}, against the ${against} picture: ${r.ops} calls, ${c.differ} of ${r.pixels} pixels differ at all, ` +
                   `${c.beyond} by more than 2 levels, worst by ${c.worst} (${c.blurredWorst.toFixed(1)} in 3 x 3 means)`);
    }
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
    assert.ok(r.whole.worst <= 8, `${what}: a pixel differs from the whole picture by ${r.whole.worst} levels`);
    assert.ok(r.whole.beyond <= r.pixels * 0.001, `${what}: ${r.whole.beyond} pixels differ from the whole picture by more than 2 levels`);
    assert.ok(r.reference.worst <= REFERENCE_WORST, `${what}: a pixel differs from the reference by ${r.reference.worst} levels`);
    assert.ok(r.reference.beyond <= r.pixels * REFERENCE_SHARE,
              `${what}: ${r.reference.beyond} pixels differ from the reference by more than 2 levels`);
    assert.ok(r.reference.blurredWorst <= REFERENCE_BLURRED_WORST,
              `${what}: seen from afar, the picture differs from the reference by ${r.reference.blurredWorst} levels`);
  }
  assert.deepEqual(browser.problems, []);
});

// A picture whose art is still decoding is held back, but only for art it
// shows, and it is shown as soon as that art is in, without another frame:
// in the painting worker, whose rasters come from the page, and in the page.
for (const where of ['worker', 'page']) {
  test(`a picture waits only for the art it shows, and no longer than it (painted in the ${where})`, async () => {
    await h.openGame(page, server.url);
    const seen = await page.evaluate(async (painter) => {
      const canvas = new window.GyrelleWeb.canvas.constructor();
      canvas.start(painter);
      const el = document.createElement('canvas'), layers = document.createElement('canvas');
      await canvas.prepare(el, [100, 100]);
      canvas.attach(el, layers);
      const red = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><circle cx="5" cy="5" r="5" fill="#ff0000"/></svg>';
      canvas.addArt({ 'clear.svg': red, 'off.svg': red, 'red.svg': red });
      const picture = async (file, x, alpha) => {
        canvas.begin(100, 100, 0x000000, 0, 0, 100, 100);
        canvas.sprite(file, 10, 10, 1, 1, x, 50, 5, 5, 10, 10, 0, 0, 0xffffff, alpha);
        canvas.end();
        await canvas.idle();
        return canvas.framesPainted;
      };
      const clearOnScreen = await picture('clear.svg', 50, 0);
      const offScreen = await picture('off.svg', -6, 1);  // its right edge at the canvas's left
      const onScreen = await picture('red.svg', 50, 1);
      const until = performance.now() + 5000;
      while (canvas.framesPainted === onScreen && performance.now() < until) await new Promise((ok) => setTimeout(ok, 10));
      const { w, data } = await canvas.readPicture(false);
      const pixel = Array.from(data.slice((50 * w + 50) * 4, (50 * w + 50) * 4 + 3));
      return { painter: canvas.painter, clearOnScreen, offScreen, onScreen, after: canvas.framesPainted, pixel };
    }, where);
    assert.equal(seen.painter, where);
    assert.equal(seen.clearOnScreen, 1, 'art drawn clear is not waited for');
    assert.equal(seen.offScreen, 2, 'nor art wholly outside the port');
    assert.equal(seen.onScreen, 2, 'art that shows is');
    assert.equal(seen.after, 3, 'and the picture is shown once it is in');
    assert.deepEqual(seen.pixel, [255, 0, 0]);
  });
}

// The worker may have two pictures unfinished. Beyond them, only the
// latest picture waits to go: any earlier one still waiting is dropped,
// unless it takes a snapshot, which later pictures draw from; calls
// between pictures are kept, in order.
test('a busy painting worker is sent the latest picture, and what later ones need', async () => {
  await h.openGame(page, server.url);
  const sent = await page.evaluate(() => {
    const canvas = new window.GyrelleWeb.canvas.constructor();
    const sent = [];
    canvas.painting = true;
    // Each entry by its kind and the picture's width or the snapshot's id.
    const named = (c) => c.kind + (c.kind === 'begin' ? ' ' + c.w : 'id' in c ? ' ' + c.id : '');
    canvas.worker = { postMessage: (m) => sent.push(m.calls.map(named)) };
    const picture = (n, extra) => {
      canvas.begin(n, 10, 0, 0, 0, 10, 10);
      if (extra) extra();
      canvas.end();
    };
    picture(1);  // goes at once
    picture(2);  // and so does this one
    picture(3);  // waits, then is dropped
    canvas.releaseSnapshot(7);
    picture(4, () => canvas.takeSnapshot(8, 0, 0, 5, 5));
    picture(5);  // dropped
    picture(6, () => canvas.drawSnapshot(8, 0, 0, 5, 5));
    canvas.heard({ type: 'done', frames: 1 });
    canvas.heard({ type: 'done', frames: 2 });
    canvas.heard({ type: 'done', frames: 4 });
    return sent;
  });
  assert.deepEqual(sent, [
    ['begin 1', 'end'],
    ['begin 2', 'end'],
    ['releaseSnapshot 7', 'begin 4', 'takeSnapshot 8', 'end', 'begin 6', 'snapshot 8', 'end'],
  ]);
});
