// The painter: draws what the module's renderer asks, on the one canvas
// that also keeps the picture between frames. Every coordinate comes in
// canvas pixels; sprites come as SVG art rasterised per size bucket and
// tint, text with the bundled fonts. The same class paints in the page and
// in the painting worker (paint_worker.js), which gets its rasters from the
// page, since SVG decodes only there.
'use strict';

(function (global) {
  const GW = (global.GyrelleWeb = global.GyrelleWeb || {});

  const MAX_RASTER = 4096;             // pixels along a side, as on the desktop
  // Pixels kept drawn, by kind, before the oldest go: 40 MB in all. A
  // phone's play keeps 0.8 million in sprite rasters, and a 4K screen's
  // about five; turned sprites and lines of text are drawn afresh as they
  // change (a spike's angle, a score), so theirs need hold only a few
  // screens' worth at a time (a phone shows about a quarter of a million
  // pixels of each).
  const RASTER_BUDGET = 8 * 1024 * 1024;
  const TURNED_BUDGET = 1024 * 1024;
  const TEXT_BUDGET = 1024 * 1024;
  const TEXT_WIDTHS = 2048;            // measured lines kept before all are measured afresh
  const WHITE = 0xffffff;
  // Calls that may go into a picture's background.
  const SHAPES = new Set(['paintRect', 'paintCircle', 'paintSnapshot']);

  const cssColors = new Map();  // a picture uses few colours, every frame
  function cssColor(rgb) {
    let css = cssColors.get(rgb);
    if (css === undefined) {
      css = '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
      if (cssColors.size < 1024) cssColors.set(rgb, css);
    }
    return css;
  }

  function makeCanvas(w, h) {
    w = Math.max(1, w);
    h = Math.max(1, h);
    if (typeof document === 'undefined') return new OffscreenCanvas(w, h);
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }

  // A canvas for the caches, drawn on with a plain context, made again from
  // one they let go where there is one.
  function cacheCanvas(w, h) {
    return GW.canvasPool.take(Math.max(1, w), Math.max(1, h));
  }

  // A raster's size along each side, at most MAX_RASTER pixels: [scaleX, scaleY].
  function rasterScales(width, height, scaleX, scaleY) {
    return [Math.min(scaleX, MAX_RASTER / Math.max(width, 1)), Math.min(scaleY, MAX_RASTER / Math.max(height, 1))];
  }

  // What names a frame's raster at those scales and tint.
  function rasterKey(file, scaleX, scaleY, tint) {
    return file + '|' + scaleX + '|' + scaleY + '|' + tint;
  }

  // Sprites come rasterised at 1 to 1.19 times the size they are drawn
  // (the renderer's size buckets), where bilinear filtering ('low') looks
  // as the finer filters do and costs the browser far less to paint. The
  // reference picture, which the tests compare with, keeps the finest.
  function resetContext(ctx, quality) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = quality;
  }

  // The bounding box of a box [left, top, w, h] given about an origin at
  // (x, y), turned `angle` degrees counterclockwise about it.
  function turnedBox(x, y, left, top, w, h, angle) {
    if (angle === 0) return [x + left, y + top, w, h];
    const a = (-angle * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (let corner = 0; corner < 4; corner++) {
      const u = corner & 1 ? left + w : left, v = corner & 2 ? top + h : top;
      const px = x + u * c - v * s, py = y + u * s + v * c;
      x0 = Math.min(x0, px); y0 = Math.min(y0, py); x1 = Math.max(x1, px); y1 = Math.max(y1, py);
    }
    return [x0, y0, x1 - x0, y1 - y0];
  }

  // Whether two calls paint the same: numbers to a thousandth, since what
  // the game recomputes each frame drifts in its last digits, which no
  // pixel shows. Each picture's calls are compared with the last one's, so
  // this makes nothing: text keys made for it were most of what the page's
  // script let go of each frame, which in time grew the script's young heap.
  function sameCall(a, b) {
    return a.kind === b.kind && a.args.length === b.args.length && sameArgs(a.args, b.args, a.args.length);
  }

  // Whether the first `n` arguments of two calls are the same to a thousandth.
  function sameArgs(a, b, n) {
    for (let i = 0; i < n; i++) {
      const x = a[i], y = b[i];
      if (x === y) continue;
      if (typeof x !== 'number' || typeof y !== 'number' || Math.round(x * 1000) !== Math.round(y * 1000)) return false;
    }
    return true;
  }

  // A turned sprite's call is steady when the last picture drew it the
  // same, alpha aside, at about the same place in its calls (entities come
  // and go in between).
  function markSteady(op, before, i) {
    op.steady = false;
    if (op.kind !== 'paintSprite' || op.args[11] === 0) return;
    for (let j = Math.max(0, i - 2); j < Math.min(before.length, i + 3); j++) {
      if (before[j].kind === 'paintSprite' && sameArgs(op.args, before[j].args, 14)) {
        op.steady = true;
        return;
      }
    }
  }

  function sameGeometry(f, g) {
    return f.w === g.w && f.h === g.h && f.clear === g.clear && f.port[0] === g.port[0] && f.port[1] === g.port[1] &&
           f.port[2] === g.port[2] && f.port[3] === g.port[3];
  }

  // Art that is one polygon of one solid colour and nothing else (a spike):
  // its corners in the art's own units, its size in them and its colour,
  // or null for any other art.
  function solidPolygon(svg) {
    const m = /^\s*<svg\b[^>]*\bviewBox="0 0 ([\d.]+) ([\d.]+)"[^>]*>\s*<polygon points="([-\d., ]+)" fill="#([0-9a-fA-F]{6})"\s*\/>\s*<\/svg>\s*$/.exec(svg);
    if (!m) return null;
    const numbers = m[3].trim().split(/[\s,]+/).map(Number);
    if (numbers.length < 6 || numbers.length % 2 || numbers.some((n) => !Number.isFinite(n))) return null;
    return { w: Number(m[1]), h: Number(m[2]), points: numbers, rgb: parseInt(m[4], 16) };
  }

  // A colour multiplied by a tint, channel by channel, as the desktop's colour modulation does.
  function tinted(rgb, tint) {
    let out = 0;
    for (const shift of [16, 8, 0]) out |= Math.round((((rgb >> shift) & 255) * ((tint >> shift) & 255)) / 255) << shift;
    return out;
  }

  // A turned sprite's call, its alpha left out (it is applied when the
  // sprite is copied), as text, numbers to a thousandth as calls are
  // compared (sameArgs).
  function turnedKey(args) {
    let key = 'turned';
    for (const a of args) key += ',' + (typeof a === 'number' ? Math.round(a * 1000) : a);
    return key;
  }

  function grow([x, y, w, h], m) {
    return [x - m, y - m, w + 2 * m, h + 2 * m];
  }

  // In whole pixels, inside the canvas.
  function clampBox([x, y, w, h], cw, ch) {
    const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
    const x1 = Math.min(cw, Math.ceil(x + w)), y1 = Math.min(ch, Math.ceil(y + h));
    return [x0, y0, x1 - x0, y1 - y0];
  }

  // `image` turned about (atX, atY), counterclockwise on screen, and
  // mirrored within its box, on a context drawing untransformed. The
  // transform is put back by hand: each save() leaves the browser a state
  // object to collect, which with a few turned sprites a frame grew the
  // renderer by megabytes between its rare full collections.
  function drawTurned(ctx, image, atX, atY, left, top, boxW, boxH, angle, flips) {
    ctx.translate(atX, atY);
    if (angle !== 0) ctx.rotate((-angle * Math.PI) / 180);
    ctx.translate(boxW / 2 - left, boxH / 2 - top);
    ctx.scale(flips & 1 ? -1 : 1, flips & 2 ? -1 : 1);
    ctx.drawImage(image, -boxW / 2, -boxH / 2, boxW, boxH);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  // Where a sprite call's image lands (before any smoothing at its edges).
  function spriteBox(args) {
    const [, , , , , atX, atY, left, top, boxW, boxH, angle] = args;
    return turnedBox(atX, atY, -left, -top, boxW, boxH, angle);
  }

  function overlaps(a, b) {
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
  }

  function overlapsAny(box, boxes) {
    for (const b of boxes) if (overlaps(box, b)) return true;
    return false;
  }

  // Boxes whose union costs no more pixels than the two apart become that
  // union, until no two do. Painting a pixel twice gives the same picture,
  // so boxes that stay apart may overlap.
  function mergeBoxes(boxes) {
    const out = [];
    for (let b of boxes) {
      for (let i = 0; i < out.length; i++) {
        const o = out[i];
        const x0 = Math.min(o[0], b[0]), y0 = Math.min(o[1], b[1]);
        const w = Math.max(o[0] + o[2], b[0] + b[2]) - x0, h = Math.max(o[1] + o[3], b[1] + b[3]) - y0;
        if (w * h > o[2] * o[3] + b[2] * b[3]) continue;
        b = [x0, y0, w, h];
        out.splice(i, 1);
        i = -1;
      }
      out.push(b);
    }
    return out;
  }

  class Painter {
    constructor() {
      this.el = null;
      this.ctx = null;
      this.art = new Map();      // frame file -> { svg, image, state: 'new' | 'decoding' | 'ready' | 'failed' }
      this.rasters = new GW.PixelCache(RASTER_BUDGET);  // "file|scale|tint" -> canvas
      this.snapshots = new Map();
      this.fonts = new Map();    // font asset -> { families, ascent, lineSkip } per em
      this.fontCss = new Map();  // "font|px" -> CSS font string
      this.warned = new Set();
      this.framesPainted = 0;
      this.frame = null;  // the picture being written down
      this.heldBack = null;  // the latest picture, while its art decodes
      this.shown = null;  // the last picture painted from its calls, to compare the next with
      this.back = null;   // the background canvas and its key
      this.snapshotVersions = new Map();  // id -> how many times it was taken
      this.textRasters = new GW.PixelCache(TEXT_BUDGET, (t) => t.canvas);  // "font|px|colour|line" -> { canvas, margin }
      this.textWidths = new Map();   // "font|px|line" -> its advance in whole pixels
      this.turned = new GW.PixelCache(TURNED_BUDGET, (t) => t.canvas);  // a turned sprite's call, alpha aside -> { canvas, x, y }
      this.steadyCall = false;       // whether the sprite call being painted was drawn so in the last picture
      // While painting the reference picture: the finest filtering, and
      // text drawn glyph by glyph rather than from kept lines.
      this.reference = false;
      this.onPicture = null;  // called with each picture painted from its calls (not a direct one)
    }

    // `el` keeps the game's picture; `layerEl`, a clear canvas over it, the
    // platform's own layers, repainted at every refresh while there are any.
    // Either may be null where another painter paints it.
    attach(el, layerEl) {
      this.el = el;
      this.ctx = el ? el.getContext('2d', { alpha: false }) : null;
      this.mainCtx = this.ctx || makeCanvas(1, 1).getContext('2d');  // measures text all the same
      this.layerEl = layerEl;
      this.layerCtx = layerEl ? layerEl.getContext('2d') : null;
      this.layerClipped = false;
    }

    // --- what the page loads before the first frame --------------------------

    // The art comes as SVG text and is decoded when first drawn, so the
    // first picture waits only for its own sprites; once it is up, the rest
    // is decoded in the background (decodeRest).
    addArt(file, svg) {
      this.art.set(file, { svg, image: null, state: 'new', polygon: solidPolygon(svg), waiting: [] });
    }

    // Starts decoding a frame's art; true once it can be drawn (or never will).
    artReady(file) {
      const a = this.art.get(file);
      if (!a) return true;  // unknown: named once when drawn
      if (a.state === 'new') {
        a.state = 'decoding';
        const image = new Image();
        const url = URL.createObjectURL(new Blob([a.svg], { type: 'image/svg+xml' }));
        const settle = (state) => {
          a.state = state;
          URL.revokeObjectURL(url);
          if (state === 'ready') a.image = image;
          else this.warnOnce('cannot decode ' + file);
          for (const done of a.waiting.splice(0)) done();
          this.paintHeldBack();
        };
        image.onload = () => settle('ready');
        image.onerror = () => settle('failed');
        image.src = url;
      }
      return a.state === 'ready' || a.state === 'failed';
    }

    // Resolves once a frame's art is decoded or cannot be (at once for unknown art).
    decoded(file) {
      if (this.artReady(file)) return Promise.resolve();
      return new Promise((done) => this.art.get(file).waiting.push(done));
    }

    // Whether a sprite call's art can be drawn (or never will be); starts it
    // on its way if not. A solid polygon is drawn without its image (which
    // the reference picture still uses).
    spriteReady(args) {
      const a = this.art.get(args[0]);
      const ready = this.artReady(args[0]);
      return ready || (a.polygon !== null && !this.reference);
    }

    // A frame's untinted raster drawn from its decoded art, or null.
    rasterise(file, width, height, scaleX, scaleY) {
      const a = this.art.get(file);
      const image = a && a.image;
      if (!image) {
        if (!a || a.state === 'failed') this.warnOnce('no art for ' + file);
        return null;
      }
      const made = cacheCanvas(Math.ceil(width * scaleX), Math.ceil(height * scaleY));
      made.getContext('2d').drawImage(image, 0, 0, made.width, made.height);
      return made;
    }

    // The solid polygon a frame's art is, or null.
    polygonOf(file) {
      const a = this.art.get(file);
      return a ? a.polygon : null;
    }

    // Decodes the art not drawn yet, a few frames at a time between pictures.
    decodeRest() {
      const waiting = [...this.art.entries()].filter(([, a]) => a.state === 'new').map(([file]) => file);
      const step = () => {
        for (let i = 0; i < 4 && waiting.length; i++) this.artReady(waiting.shift());
        if (waiting.length) setTimeout(step, 16);
      };
      step();
    }

    // fonts.json's fonts and faces, each face's file by its name there:
    // the faces go into `fontSet` (the page's or the worker's).
    async addFonts(table, files, fontSet) {
      await Promise.all(Object.values(table.faces).map(async (face) => {
        fontSet.add(await new FontFace(face.family, files[face.url]).load());
      }));
      for (const [name, font] of Object.entries(table.fonts)) this.addFont(name, font, table.faces);
    }

    // `faces` from fonts.json: the family names and vertical metrics of each
    // face; `font` lists an asset's faces, main first.
    addFont(name, font, faces) {
      const main = faces[font.faces[0]];
      const em = main.units_per_em;
      this.fonts.set(name, {
        families: font.faces.map((f) => JSON.stringify(faces[f].family)).join(', ') + ', sans-serif',
        // As FreeType rounds them on the desktop: up, in whole pixels.
        ascent: main.ascender / em,
        lineSkip: (main.ascender - main.descender + main.line_gap) / em,
      });
    }

    warnOnce(what) {
      if (this.warned.has(what)) return;
      this.warned.add(what);
      console.warn('gyrelle: ' + what);
    }

    // --- a frame -------------------------------------------------------------
    //
    // A picture is not painted call by call: its calls are written down
    // and painted at its end. What leads it unchanged from the last picture
    // (the bars, the clear colour and the shapes before the first sprite or
    // text: the ground, the ring, the hub) is painted once into a background
    // canvas and reused; all its calls are compared with the last picture's,
    // and only the rectangles where they differ are painted again, from the
    // background up. Inside such a rectangle every call that touches it is
    // painted, clipped to it, so each pixel comes out as a full repaint
    // would make it. A picture that takes a snapshot is painted whole, as it
    // goes, since a snapshot copies from the canvas.

    begin(w, h, clear, px, py, pw, ph) {
      if (this.el.width !== w || this.el.height !== h) {
        this.el.width = w;
        this.el.height = h;
        this.shown = null;  // resizing wipes the canvas
      }
      this.frame = { w, h, clear, port: [px, py, pw, ph], ops: [], direct: false };
    }

    end() {
      const f = this.frame;
      this.frame = null;
      this.heldBack = null;
      if (f.direct) {
        this.ctx.restore();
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
        if (op.kind !== 'paintSprite' || this.spriteReady(op.args)) continue;
        if (op.args[14] > 0 && overlaps(spriteBox(op.args), f.port)) ready = false;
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

    // Writes a call down, or paints it at once in a direct picture or on the layers.
    record(kind, args) {
      const f = this.frame;
      if (!f || f.direct || this.ctx !== this.mainCtx) {
        this[kind].apply(this, args);
        return;
      }
      f.ops.push({ kind, args, box: null, steady: false });
    }

    fillRect(...args) { this.record('paintRect', args); }
    fillCircle(...args) { this.record('paintCircle', args); }
    sprite(...args) { this.record('paintSprite', args); }
    text(...args) { this.record('paintText', args); }

    // From here on the picture paints as it goes: what was written down so far first.
    goDirect() {
      const f = this.frame;
      if (!f || f.direct) return;
      this.startPicture(this.ctx, f);
      for (const op of f.ops) this[op.kind].apply(this, op.args);
      f.direct = true;
      this.shown = null;
    }

    // The bars in black, the port in the clear colour, and drawing clipped to the port.
    startPicture(ctx, f) {
      const { w, h, clear } = f;
      const [px, py, pw, ph] = f.port;
      resetContext(ctx, this.quality());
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
      const rects = shown ? this.changedRects(shown.ops, f.ops, f) : null;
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

    quality() {
      return this.reference ? 'high' : 'low';
    }

    // Paints a picture's calls whole onto `ctx`, as one that changed
    // everywhere would be; with `reference`, as the painter first drew
    // every picture (the tests compare the two).
    paintWhole(ctx, f, reference) {
      const saved = this.ctx, savedReference = this.reference;
      this.ctx = ctx;
      this.reference = reference;
      try {
        this.startPicture(ctx, f);
        for (const op of f.ops) this[op.kind].apply(this, op.args);
        ctx.restore();
      } finally {
        this.ctx = saved;
        this.reference = savedReference;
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
      const saved = this.ctx;
      this.ctx = ctx;
      this.startPicture(ctx, f);
      for (let i = 0; i < lead; i++) this[f.ops[i].kind].apply(this, f.ops[i].args);
      ctx.restore();
      this.ctx = saved;
      return { picture: f, lead, canvas };
    }

    // The background in each of `rects`, and over it every call that
    // touches any of them, clipped to them all at once: a call is painted
    // once, and the context's state saved once (each save leaves the
    // browser a state object to collect).
    paintAreas(ctx, f, ops, rects) {
      resetContext(ctx, this.quality());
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
        this.steadyCall = op.steady;
        this[op.kind].apply(this, op.args);
        this.steadyCall = false;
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
      const a = op.args;
      let bx;
      if (op.kind === 'paintRect') {
        bx = [Math.min(a[0], a[0] + a[2]), Math.min(a[1], a[1] + a[3]), Math.abs(a[2]), Math.abs(a[3])];
      } else if (op.kind === 'paintCircle') {
        bx = [a[0] - a[2], a[1] - a[3], 2 * a[2], 2 * a[3]];
      } else if (op.kind === 'paintSnapshot') {
        bx = [Math.min(a[2], a[2] + a[4]), Math.min(a[3], a[3] + a[5]), Math.abs(a[4]), Math.abs(a[5])];
      } else if (op.kind === 'paintSprite') {
        bx = spriteBox(a);
      } else {
        bx = this.textBox(a);
      }
      op.box = grow(bx, 2);
      return op.box;
    }

    textBox([font, px, text, x, y, halign, valign, angle]) {
      const f = this.fonts.get(font);
      if (!f) return [0, 0, 0, 0];
      const lineSkip = Math.ceil(f.lineSkip * px);
      const lines = text.split('\n');
      const height = lineSkip * lines.length;
      const top = valign === 1 ? -height / 2 : valign === 2 ? -height : 0;
      let width = 0;
      for (const line of lines) width = Math.max(width, this.lineWidth(this.mainCtx, font, px, line));
      const left = halign === 1 ? -width / 2 : halign === 2 ? -width : 0;
      // Glyphs may reach past their advance and line box: a margin of a third of the size.
      const m = Math.ceil(px / 3) + 2;
      return turnedBox(x, y, left - m, top - m, width + 2 * m, height + 2 * m, angle);
    }

    paintRect(x, y, w, h, color, alpha) {
      const ctx = this.ctx;
      ctx.globalAlpha = alpha;
      ctx.fillStyle = cssColor(color);
      ctx.fillRect(x, y, w, h);
    }

    paintCircle(cx, cy, rx, ry, segments, color, alpha) {
      const ctx = this.ctx;
      ctx.globalAlpha = alpha;
      ctx.fillStyle = cssColor(color);
      ctx.beginPath();
      for (let i = 0; i < segments; i++) {
        const a = (2 * Math.PI * i) / segments;
        const x = cx + rx * Math.cos(a), y = cy - ry * Math.sin(a);
        if (i === 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
      }
      ctx.closePath();
      ctx.fill();
    }

    // The frame at `scaleX` x `scaleY` pixels per sprite pixel, tinted by
    // `tint`, or null when its art is missing.
    raster(file, width, height, scaleX, scaleY, tint) {
      [scaleX, scaleY] = rasterScales(width, height, scaleX, scaleY);
      const key = rasterKey(file, scaleX, scaleY, tint);
      const hit = this.rasters.get(key);
      if (hit) return hit;
      let made;
      if (tint === WHITE) {
        made = this.rasterise(file, width, height, scaleX, scaleY);
        if (!made) return null;
      } else {
        // Multiplied by the tint, as the desktop's colour modulation does.
        const base = this.raster(file, width, height, scaleX, scaleY, WHITE);
        if (!base) return null;
        made = cacheCanvas(base.width, base.height);
        const c = made.getContext('2d');
        c.drawImage(base, 0, 0);
        c.globalCompositeOperation = 'multiply';
        c.fillStyle = cssColor(tint);
        c.fillRect(0, 0, made.width, made.height);
        c.globalCompositeOperation = 'destination-in';
        c.drawImage(base, 0, 0);
      }
      this.keepRaster(key, made);
      return made;
    }

    keepRaster(key, made) {
      this.rasters.set(key, made);
    }

    paintSprite(file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha) {
      // A solid polygon is filled as one: a browser fills a shape many
      // times faster than it paints a turned image, and its edges are the
      // same to a level or two.
      const polygon = this.polygonOf(file);
      if (polygon && !this.reference) {
        this.paintPolygon(polygon, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha);
        return;
      }
      const image = this.raster(file, width, height, rasterX, rasterY, blend);
      if (!image) return;
      const ctx = this.ctx;
      ctx.globalAlpha = alpha;
      if (angle === 0 && flips === 0) {
        ctx.drawImage(image, atX - left, atY - top, boxW, boxH);
        return;
      }
      // A browser paints a turned image pixel by pixel at several times the
      // cost of a plain copy. A turned sprite drawn as it was in the last
      // picture (a spike that stays put) is drawn once onto a clear canvas
      // at the same fraction of a pixel and copied from there, whole pixels
      // to whole pixels: the same pixels for far less.
      if (angle !== 0 && !this.reference) {
        if (this.steadyCall) {
          const args = [file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend];
          const key = turnedKey(args);
          const t = this.turnedSprite(key, image, args);
          ctx.drawImage(t.canvas, t.x, t.y);
          return;
        }
      }
      drawTurned(ctx, image, atX, atY, left, top, boxW, boxH, angle, flips);
    }

    // The corners are placed here rather than by the context's transform:
    // fewer calls into the canvas, the same shape.
    paintPolygon(polygon, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha) {
      const a = (-angle * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
      const mx = flips & 1 ? -1 : 1, my = flips & 2 ? -1 : 1;
      const cx = boxW / 2 - left, cy = boxH / 2 - top;  // the box's centre about the origin, before turning
      const sx = boxW / polygon.w, sy = boxH / polygon.h, p = polygon.points;
      const ctx = this.ctx;
      ctx.beginPath();
      for (let i = 0; i < p.length; i += 2) {
        const u = cx + mx * (p[i] * sx - boxW / 2), v = cy + my * (p[i + 1] * sy - boxH / 2);
        const x = atX + u * c - v * s, y = atY + u * s + v * c;
        if (i === 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
      }
      ctx.closePath();
      ctx.globalAlpha = alpha;
      ctx.fillStyle = cssColor(tinted(polygon.rgb, blend));
      ctx.fill();
    }

    turnedSprite(key, image, args) {
      const hit = this.turned.get(key);
      if (hit) return hit;
      const [, , , , , atX, atY, left, top, boxW, boxH, angle, flips] = args;
      const [x, y, w, h] = clampBox(grow(turnedBox(atX, atY, -left, -top, boxW, boxH, angle), 2), Infinity, Infinity);
      const canvas = cacheCanvas(w, h);
      const ctx = canvas.getContext('2d');
      resetContext(ctx, this.quality());
      drawTurned(ctx, image, atX - x, atY - y, left, top, boxW, boxH, angle, flips);
      const made = { canvas, x, y };
      this.turned.set(key, made);
      return made;
    }

    fontFor(name, px) {
      const key = name + '|' + px;
      let css = this.fontCss.get(key);
      if (!css) {
        const f = this.fonts.get(name);
        css = px + 'px ' + (f ? f.families : 'sans-serif');
        this.fontCss.set(key, css);
      }
      return css;
    }

    // A line's advance in whole pixels, measured once.
    lineWidth(ctx, font, px, line) {
      const key = font + '|' + px + '|' + line;
      let w = this.textWidths.get(key);
      if (w === undefined) {
        if (this.textWidths.size >= TEXT_WIDTHS) this.textWidths.clear();
        ctx.font = this.fontFor(font, px);
        w = Math.ceil(ctx.measureText(line).width);
        this.textWidths.set(key, w);
      }
      return w;
    }

    // A line drawn once, in its colour, on a clear canvas of its own with a
    // margin for glyphs that reach past their box, to be copied whole
    // pixels to whole pixels: the same pixels as drawing its glyphs there,
    // for far less.
    textRaster(font, px, line, color, ascent, width) {
      const key = font + '|' + px + '|' + color + '|' + line;
      const hit = this.textRasters.get(key);
      if (hit) return hit;
      const f = this.fonts.get(font);
      const margin = Math.ceil(px / 3) + 2;
      const canvas = cacheCanvas(width + 2 * margin, Math.ceil(f.lineSkip * px) + 2 * margin);
      const ctx = canvas.getContext('2d');
      ctx.font = this.fontFor(font, px);
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = cssColor(color);
      ctx.fillText(line, margin, margin + ascent);
      const made = { canvas, margin };
      this.textRasters.set(key, made);
      return made;
    }

    // halign 0 left, 1 centre, 2 right; valign 0 top, 1 middle, 2 bottom.
    // Lines are aligned one by one, each a line skip below the last.
    paintText(font, px, text, x, y, halign, valign, angle, color, alpha) {
      const f = this.fonts.get(font);
      if (!f) {
        this.warnOnce('font ' + font + ' is not loaded');
        return;
      }
      const ctx = this.ctx;
      const ascent = Math.ceil(f.ascent * px);
      const lineSkip = Math.ceil(f.lineSkip * px);
      const lines = text.split('\n');
      const height = lineSkip * lines.length;
      const top = valign === 1 ? -height / 2 : valign === 2 ? -height : 0;
      const turned = angle !== 0;
      const kept = !turned && !this.reference;
      ctx.globalAlpha = alpha;
      if (!kept) {
        ctx.font = this.fontFor(font, px);
        ctx.textAlign = 'left';
        ctx.textBaseline = 'alphabetic';
        ctx.fillStyle = cssColor(color);
      }
      if (turned) {
        ctx.save();
        ctx.translate(x, y);
        ctx.rotate((-angle * Math.PI) / 180);
      }
      for (let i = 0; i < lines.length; i++) {
        if (!lines[i]) continue;
        const w = this.lineWidth(ctx, font, px, lines[i]);
        const left = halign === 1 ? -w / 2 : halign === 2 ? -w : 0;
        const dy = top + i * lineSkip;
        if (turned) {
          ctx.fillText(lines[i], left, dy + ascent);
        } else if (kept) {
          const r = this.textRaster(font, px, lines[i], color, ascent, w);
          ctx.drawImage(r.canvas, Math.round(x + left) - r.margin, Math.round(y + dy) - r.margin);
        } else {
          ctx.fillText(lines[i], Math.round(x + left), Math.round(y + dy) + ascent);  // whole pixels stay crisp
        }
      }
      if (turned) ctx.restore();
    }

    takeSnapshot(id, x, y, w, h) {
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

    // Recorded with the snapshot's version: a snapshot taken again under
    // the same id is a different picture.
    drawSnapshot(id, x, y, w, h) {
      this.record('paintSnapshot', [id, this.snapshotVersions.get(id) || 0, x, y, w, h]);
    }

    paintSnapshot(id, version, x, y, w, h) {
      const snap = this.snapshots.get(id);
      if (!snap) return;
      this.ctx.globalAlpha = 1;
      this.ctx.drawImage(snap, x, y, w, h);
    }

    releaseSnapshot(id) {
      this.snapshots.delete(id);
    }

    // The canvas's pixels, { w, h, data (RGBA) }, and with `f` the calls of
    // the picture they show as `picture` ({ w, h, clear, port, ops }).
    readCanvas(f) {
      const { width: w, height: h } = this.el;
      const data = this.mainCtx.getImageData(0, 0, w, h).data;
      const ops = f && f.ops.map((op) => ({ kind: op.kind, args: op.args }));
      return { w, h, data, picture: f && { w: f.w, h: f.h, clear: f.clear, port: f.port, ops } };
    }

    // --- the platform's layers ----------------------------------------------

    layersBegin(w, h) {
      const el = this.layerEl;
      if (el.width !== w || el.height !== h) {
        el.width = w;
        el.height = h;
      }
      this.ctx = this.layerCtx;
      this.ctx.setTransform(1, 0, 0, 1, 0, 0);
      this.ctx.globalAlpha = 1;
      this.ctx.clearRect(0, 0, w, h);
      this.layerClipped = false;
    }

    layerClip(x, y, w, h) {
      const ctx = this.ctx;
      if (this.layerClipped) ctx.restore();
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
      this.layerClipped = true;
    }

    layersEnd() {
      if (this.layerClipped) this.ctx.restore();
      this.layerClipped = false;
      this.ctx = this.mainCtx;
    }
  }

  GW.Painter = Painter;
  GW.rasterScales = rasterScales;
  GW.rasterKey = rasterKey;
  GW.solidPolygon = solidPolygon;
  GW.WHITE = WHITE;
})(typeof window !== 'undefined' ? window : self);
