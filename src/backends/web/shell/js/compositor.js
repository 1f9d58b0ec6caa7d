// The compositor: puts the module's pictures on the one canvas that also
// keeps the picture between frames, from their calls (draw_calls.js),
// painted by the primitives with the art cache's rasters. The same class
// paints in the page and in the painting worker (paint_worker.js), there
// with an art cache whose rasters come from the page.
//
// A picture is not painted call by call: its calls are written down and
// painted at its end. What leads it unchanged from the last picture (the
// bars, the clear colour and the shapes before the first sprite or text:
// the ground, the ring, the hub) is painted once into a background canvas
// and reused; all its calls are compared with the last picture's, and only
// the rectangles where they differ are painted again, from the background
// up. Inside such a rectangle every call that touches it is painted,
// clipped to it, so each pixel comes out as a full repaint would make it. A
// picture that takes a snapshot is painted whole, as it goes, since a
// snapshot copies from the canvas.
import { ArtCache, makeCanvas } from './art_cache.js';
import { cssColor } from './colors.js';
import { sameCall, sameSprite } from './draw_calls.js';
import { Fonts } from './fonts.js';
import { clampBox, grow, mergeBoxes, overlaps, overlapsAny, spriteBox, turnedBox } from './geometry.js';
import { Primitives, resetContext } from './primitives.js';

// Calls that may go into a picture's background.
const SHAPES = new Set(['rect', 'circle', 'snapshot']);

// A turned sprite's call is steady when the last picture drew it the
// same, alpha aside, at about the same place in its calls (entities come
// and go in between).
function markSteady(call, before, i) {
  call.steady = false;
  if (call.kind !== 'sprite' || call.angle === 0) return;
  for (let j = Math.max(0, i - 2); j < Math.min(before.length, i + 3); j++) {
    if (sameSprite(call, before[j])) {
      call.steady = true;
      return;
    }
  }
}

function sameGeometry(f, g) {
  return f.w === g.w && f.h === g.h && f.clear === g.clear && f.port[0] === g.port[0] && f.port[1] === g.port[1] &&
         f.port[2] === g.port[2] && f.port[3] === g.port[3];
}

export class Compositor {
  constructor(art = new ArtCache()) {
    this.el = null;
    this.mainCtx = null;
    this.art = art;
    this.art.onArrived = () => this.paintHeldBack();
    this.fonts = new Fonts();
    this.snapshots = new Map();  // id -> canvas
    this.snapshotVersions = new Map();  // id -> how many times it was taken
    this.draw = new Primitives(art, this.fonts, this.snapshots);
    this.framesPainted = 0;
    this.frame = null;  // the picture being written down
    this.heldBack = null;  // the latest picture, while its art decodes
    this.shown = null;  // the last picture painted from its calls, to compare the next with
    this.back = null;   // the background canvas and its key
    this.onPicture = null;  // called with each picture painted from its calls (not a direct one)
  }

  // `el` keeps the game's picture; `layerEl`, a clear canvas over it, the
  // platform's own layers, repainted at every refresh while there are any.
  // Either may be null where another painter paints it.
  attach(el, layerEl) {
    this.el = el;
    const ctx = el ? el.getContext('2d', { alpha: false }) : null;
    this.mainCtx = ctx || makeCanvas(1, 1).getContext('2d');  // measures text all the same
    this.draw.ctx = this.mainCtx;
    this.layerEl = layerEl;
    this.layerCtx = layerEl ? layerEl.getContext('2d') : null;
    this.layerClipped = false;
  }

  // --- a frame ---------------------------------------------------------------

  // { w, h, clear, port: [x, y, w, h] }: the canvas's size, and the play
  // area's rectangle on it and its colour.
  begin({ w, h, clear, port }) {
    if (this.el.width !== w || this.el.height !== h) {
      this.el.width = w;
      this.el.height = h;
      this.shown = null;  // resizing wipes the canvas
    }
    this.frame = { w, h, clear, port, ops: [], direct: false };
  }

  end() {
    const f = this.frame;
    this.frame = null;
    this.heldBack = null;
    if (f.direct) {
      this.mainCtx.restore();
    } else {
      // A picture whose art is still decoding is held back: the canvas
      // keeps the last one (or the page its loading notice) until that art
      // is in, and then shows it at once rather than a frame later.
      if (!this.artReadyFor(f)) {
        this.heldBack = f;
        return;
      }
      this.paintFrame(f);
    }
    this.framesPainted++;
    if (!f.direct && this.onPicture) this.onPicture(f);
  }

  // Whether all the art the picture shows is in. A sprite wholly outside
  // the port or drawn clear shows nothing, so the picture need not wait
  // for it (the first picture's logo waits off screen, to slide in),
  // though its decoding starts all the same.
  artReadyFor(f) {
    let ready = true;
    for (const op of f.ops) {
      if (op.kind !== 'sprite' || this.art.spriteReady(op, this.draw.reference)) continue;
      if (op.alpha > 0 && overlaps(spriteBox(op), f.port)) ready = false;
    }
    return ready;
  }

  paintHeldBack() {
    const f = this.heldBack;
    if (!f || this.frame || !this.artReadyFor(f)) return;
    this.heldBack = null;
    this.paintFrame(f);
    this.framesPainted++;
    if (this.onPicture) this.onPicture(f);
  }

  // A drawing call: written down, or painted at once in a direct picture or on the layers.
  add(call) {
    const f = this.frame;
    if (call.kind === 'snapshot') call.version = this.snapshotVersions.get(call.id) || 0;
    if (!f || f.direct || this.draw.ctx !== this.mainCtx) {
      this.draw.paint(call);
      return;
    }
    f.ops.push(call);
  }

  // One entry of the worker's list (canvas.js): the picture's start and
  // end, a drawing call, or a snapshot taken or let go.
  apply(entry) {
    switch (entry.kind) {
      case 'begin': this.begin(entry); break;
      case 'end': this.end(); break;
      case 'takeSnapshot': this.takeSnapshot(entry); break;
      case 'releaseSnapshot': this.releaseSnapshot(entry); break;
      default: this.add(entry);
    }
  }

  // From here on the picture paints as it goes: what was written down so far first.
  goDirect() {
    const f = this.frame;
    if (!f || f.direct) return;
    this.startPicture(this.mainCtx, f);
    for (const op of f.ops) this.draw.paint(op);
    f.direct = true;
    this.shown = null;
  }

  // The bars in black, the port in the clear colour, and drawing clipped to the port.
  startPicture(ctx, f) {
    const { w, h, clear } = f;
    const [px, py, pw, ph] = f.port;
    resetContext(ctx, this.draw.quality());
    ctx.fillStyle = '#000';
    if (py > 0) ctx.fillRect(0, 0, w, py);
    if (py + ph < h) ctx.fillRect(0, py + ph, w, h - py - ph);
    if (px > 0) ctx.fillRect(0, py, px, ph);
    if (px + pw < w) ctx.fillRect(px + pw, py, w - px - pw, ph);
    ctx.fillStyle = cssColor(clear);
    ctx.fillRect(px, py, pw, ph);
    ctx.save();
    ctx.beginPath();
    ctx.rect(px, py, pw, ph);
    ctx.clip();
  }

  paintFrame(f) {
    const shown = this.shown && sameGeometry(this.shown, f) ? this.shown : null;
    // The background: the leading shapes that are as they were in the last picture.
    let keep = 0;
    while (shown && keep < f.ops.length && keep < shown.ops.length && SHAPES.has(f.ops[keep].kind) &&
           sameCall(f.ops[keep], shown.ops[keep])) keep++;
    // With nothing shown to compare with (the first picture, or one after
    // a resize), there is no telling what will stay: the picture is
    // painted straight onto the canvas, and the background is made from
    // the next one. Making it costs a canvas the size of the screen.
    if (!shown) {
      this.paintWhole(this.mainCtx, f, false);
      this.shown = f;
      return;
    }
    if (!this.backFits(f, keep)) this.back = this.makeBackground(f, keep);
    const rest = f.ops.slice(keep);
    for (let i = 0; i < f.ops.length; i++) markSteady(f.ops[i], shown.ops, i);
    const rects = this.changedRects(shown.ops, f.ops, f);
    this.paintAreas(this.mainCtx, f, rest, rects || [[0, 0, f.w, f.h]]);
    this.shown = f;
  }

  // Whether the background canvas shows the picture's first `lead` calls.
  backFits(f, lead) {
    const b = this.back;
    if (!b || !b.picture || b.lead !== lead || !sameGeometry(b.picture, f)) return false;
    for (let i = 0; i < lead; i++) if (!sameCall(b.picture.ops[i], f.ops[i])) return false;
    return true;
  }

  // Paints a picture's calls whole onto `ctx`, as one that changed
  // everywhere would be; with `reference`, as the painter first drew
  // every picture (the tests compare the two).
  paintWhole(ctx, f, reference) {
    const draw = this.draw;
    const saved = draw.ctx, savedReference = draw.reference;
    draw.ctx = ctx;
    draw.reference = reference;
    try {
      this.startPicture(ctx, f);
      for (const op of f.ops) draw.paint(op);
      ctx.restore();
    } finally {
      draw.ctx = saved;
      draw.reference = savedReference;
    }
  }

  // The background canvas for pictures of w x h, made ahead of the first
  // picture that needs one, its backing made too (reading a pixel has the
  // browser make it): a screen-sized one takes a worker tens of milliseconds.
  prepareBackground(w, h) {
    const canvas = makeCanvas(w, h);
    canvas.getContext('2d', { alpha: false }).getImageData(0, 0, 1, 1);
    this.back = { picture: null, lead: 0, canvas };
  }

  makeBackground(f, lead) {
    const canvas = this.back && this.back.canvas.width === f.w && this.back.canvas.height === f.h
      ? this.back.canvas : makeCanvas(f.w, f.h);
    const ctx = canvas.getContext('2d', { alpha: false });
    const saved = this.draw.ctx;
    this.draw.ctx = ctx;
    this.startPicture(ctx, f);
    for (let i = 0; i < lead; i++) this.draw.paint(f.ops[i]);
    ctx.restore();
    this.draw.ctx = saved;
    return { picture: f, lead, canvas };
  }

  // The background in each of `rects`, and over it every call that
  // touches any of them, clipped to them all at once: a call is painted
  // once, and the context's state saved once (each save leaves the
  // browser a state object to collect).
  paintAreas(ctx, f, ops, rects) {
    resetContext(ctx, this.draw.quality());
    ctx.save();
    ctx.beginPath();
    for (const [x, y, w, h] of rects) ctx.rect(x, y, w, h);
    ctx.clip();
    for (const [x, y, w, h] of rects) ctx.drawImage(this.back.canvas, x, y, w, h, x, y, w, h);
    const [px, py, pw, ph] = f.port;
    ctx.beginPath();
    ctx.rect(px, py, pw, ph);
    ctx.clip();
    for (const op of ops) {
      if (!overlapsAny(this.box(op), rects)) continue;
      this.draw.steady = op.steady;
      this.draw.paint(op);
      this.draw.steady = false;
    }
    ctx.restore();
  }

  // Where two pictures' calls differ, as a few whole-pixel rectangles of
  // the canvas; null when most of the picture changed.
  changedRects(before, after, f) {
    const boxes = [];
    const n = Math.max(before.length, after.length);
    for (let i = 0; i < n; i++) {
      const a = before[i], b = after[i];
      if (a && b && sameCall(a, b)) continue;
      if (a) this.addBox(boxes, a, f);
      if (b) this.addBox(boxes, b, f);
    }
    const rects = mergeBoxes(boxes);
    const area = rects.reduce((sum, r) => sum + r[2] * r[3], 0);
    return area > 0.5 * f.w * f.h ? null : rects;
  }

  // Where a call may touch the canvas, in whole pixels, unless nowhere.
  addBox(boxes, op, f) {
    const bx = clampBox(this.box(op), f.w, f.h);
    if (bx[2] > 0 && bx[3] > 0) boxes.push(bx);
  }

  // What a call may touch, in canvas pixels, with room for smoothing: [x, y, w, h].
  box(op) {
    if (op.box) return op.box;
    let bx;
    if (op.kind === 'rect') {
      bx = [Math.min(op.x, op.x + op.w), Math.min(op.y, op.y + op.h), Math.abs(op.w), Math.abs(op.h)];
    } else if (op.kind === 'circle') {
      bx = [op.cx - op.rx, op.cy - op.ry, 2 * op.rx, 2 * op.ry];
    } else if (op.kind === 'snapshot') {
      bx = [Math.min(op.x, op.x + op.w), Math.min(op.y, op.y + op.h), Math.abs(op.w), Math.abs(op.h)];
    } else if (op.kind === 'sprite') {
      bx = spriteBox(op);
    } else {
      bx = this.textBox(op);
    }
    op.box = grow(bx, 2);
    return op.box;
  }

  textBox({ font, px, text, x, y, halign, valign, angle }) {
    const f = this.fonts.get(font);
    if (!f) return [0, 0, 0, 0];
    const lineSkip = Math.ceil(f.lineSkip * px);
    const lines = text.split('\n');
    const height = lineSkip * lines.length;
    const top = valign === 1 ? -height / 2 : valign === 2 ? -height : 0;
    let width = 0;
    for (const line of lines) width = Math.max(width, this.fonts.lineWidth(this.mainCtx, font, px, line));
    const left = halign === 1 ? -width / 2 : halign === 2 ? -width : 0;
    // Glyphs may reach past their advance and line box: a margin of a third of the size.
    const m = Math.ceil(px / 3) + 2;
    return turnedBox(x, y, left - m, top - m, width + 2 * m, height + 2 * m, angle);
  }

  // --- snapshots -------------------------------------------------------------

  takeSnapshot({ id, x, y, w, h }) {
    this.goDirect();
    if (w <= 0 || h <= 0) {
      this.snapshots.set(id, null);
      this.snapshotVersions.set(id, (this.snapshotVersions.get(id) || 0) + 1);
      return;
    }
    const snap = makeCanvas(w, h);
    // Parts outside the canvas stay clear.
    const sx = Math.max(0, x), sy = Math.max(0, y);
    const ex = Math.min(this.el.width, x + w), ey = Math.min(this.el.height, y + h);
    if (ex > sx && ey > sy) snap.getContext('2d').drawImage(this.el, sx, sy, ex - sx, ey - sy, sx - x, sy - y, ex - sx, ey - sy);
    this.snapshots.set(id, snap);
    this.snapshotVersions.set(id, (this.snapshotVersions.get(id) || 0) + 1);
  }

  releaseSnapshot({ id }) {
    this.snapshots.delete(id);
  }

  // The canvas's pixels, { w, h, data (RGBA) }, and with `f` the calls of
  // the picture they show as `picture` ({ w, h, clear, port, ops }).
  readCanvas(f) {
    const { width: w, height: h } = this.el;
    const data = this.mainCtx.getImageData(0, 0, w, h).data;
    const ops = f && f.ops.map((op) => ({ ...op, box: null, steady: false }));
    return { w, h, data, picture: f && { w: f.w, h: f.h, clear: f.clear, port: f.port, ops } };
  }

  // --- the platform's layers ------------------------------------------------

  layersBegin(w, h) {
    const el = this.layerEl;
    if (el.width !== w || el.height !== h) {
      el.width = w;
      el.height = h;
    }
    const ctx = this.layerCtx;
    this.draw.ctx = ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, w, h);
    this.layerClipped = false;
  }

  layerClip(x, y, w, h) {
    const ctx = this.draw.ctx;
    if (this.layerClipped) ctx.restore();
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
    this.layerClipped = true;
  }

  layersEnd() {
    if (this.layerClipped) this.draw.ctx.restore();
    this.layerClipped = false;
    this.draw.ctx = this.mainCtx;
  }
}
