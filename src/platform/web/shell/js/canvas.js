// The page's painter: draws what the module's renderer asks, on the one
// canvas that also keeps the picture between frames. Every coordinate comes
// in canvas pixels; sprites come as SVG art rasterised per size bucket and
// tint, text with the bundled fonts.
'use strict';

(function () {
  const GW = (window.GyrelleWeb = window.GyrelleWeb || {});

  const MAX_RASTER = 4096;             // pixels along a side, as on the desktop
  const RASTER_BUDGET = 16 * 1024 * 1024;  // pixels kept in rasters before the oldest go
  const WHITE = 0xffffff;

  function cssColor(rgb) {
    return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
  }

  function makeCanvas(w, h) {
    const c = document.createElement('canvas');
    c.width = Math.max(1, w);
    c.height = Math.max(1, h);
    return c;
  }

  class Painter {
    constructor() {
      this.el = null;
      this.ctx = null;
      this.art = new Map();      // frame file -> decoded image
      this.rasters = new Map();  // "file|scale|tint" -> canvas, oldest first
      this.rasterPixels = 0;
      this.snapshots = new Map();
      this.fonts = new Map();    // font asset -> { families, ascent, lineSkip } per em
      this.fontCss = new Map();  // "font|px" -> CSS font string
      this.warned = new Set();
      this.framesPainted = 0;
    }

    // `el` keeps the game's picture; `layerEl`, a clear canvas over it, the
    // platform's own layers, repainted at every refresh while there are any.
    attach(el, layerEl) {
      this.el = el;
      this.ctx = el.getContext('2d', { alpha: false });
      this.mainCtx = this.ctx;
      this.layerEl = layerEl;
      this.layerCtx = layerEl.getContext('2d');
      this.layerClipped = false;
    }

    // --- what the page loads before the first frame --------------------------

    addArt(file, image) {
      this.art.set(file, image);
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

    begin(w, h, clear, px, py, pw, ph) {
      if (this.el.width !== w || this.el.height !== h) {
        this.el.width = w;
        this.el.height = h;
      }
      const ctx = this.ctx;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.globalCompositeOperation = 'source-over';
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'high';
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, w, h);
      ctx.fillStyle = cssColor(clear);
      ctx.fillRect(px, py, pw, ph);
      ctx.save();
      ctx.beginPath();
      ctx.rect(px, py, pw, ph);
      ctx.clip();
    }

    end() {
      this.ctx.restore();
      this.framesPainted++;
    }

    fillRect(x, y, w, h, color, alpha) {
      const ctx = this.ctx;
      ctx.globalAlpha = alpha;
      ctx.fillStyle = cssColor(color);
      ctx.fillRect(x, y, w, h);
    }

    fillCircle(cx, cy, rx, ry, segments, color, alpha) {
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

    // The frame at `scale` pixels per sprite pixel, tinted by `tint`, or null
    // when its art is missing.
    raster(file, width, height, scale, tint) {
      scale = Math.min(scale, MAX_RASTER / Math.max(width, height, 1));
      const key = file + '|' + scale + '|' + tint;
      const hit = this.rasters.get(key);
      if (hit) {
        this.rasters.delete(key);  // most recently used goes last
        this.rasters.set(key, hit);
        return hit;
      }
      let made;
      if (tint === WHITE) {
        const image = this.art.get(file);
        if (!image) {
          this.warnOnce('no art for ' + file);
          return null;
        }
        made = makeCanvas(Math.ceil(width * scale), Math.ceil(height * scale));
        made.getContext('2d').drawImage(image, 0, 0, made.width, made.height);
      } else {
        // Multiplied by the tint, as the desktop's colour modulation does.
        const base = this.raster(file, width, height, scale, WHITE);
        if (!base) return null;
        made = makeCanvas(base.width, base.height);
        const c = made.getContext('2d');
        c.drawImage(base, 0, 0);
        c.globalCompositeOperation = 'multiply';
        c.fillStyle = cssColor(tint);
        c.fillRect(0, 0, made.width, made.height);
        c.globalCompositeOperation = 'destination-in';
        c.drawImage(base, 0, 0);
      }
      this.rasters.set(key, made);
      this.rasterPixels += made.width * made.height;
      this.trimRasters();
      return made;
    }

    trimRasters() {
      for (const [key, c] of this.rasters) {
        if (this.rasterPixels <= RASTER_BUDGET || this.rasters.size <= 1) break;
        this.rasters.delete(key);
        this.rasterPixels -= c.width * c.height;
      }
    }

    sprite(file, width, height, rasterScale, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha) {
      const image = this.raster(file, width, height, rasterScale, blend);
      if (!image) return;
      const ctx = this.ctx;
      ctx.globalAlpha = alpha;
      if (angle === 0 && flips === 0) {
        ctx.drawImage(image, atX - left, atY - top, boxW, boxH);
        return;
      }
      // Turned about the origin, counterclockwise on screen; mirrored within its box.
      ctx.save();
      ctx.translate(atX, atY);
      if (angle !== 0) ctx.rotate((-angle * Math.PI) / 180);
      ctx.translate(boxW / 2 - left, boxH / 2 - top);
      ctx.scale(flips & 1 ? -1 : 1, flips & 2 ? -1 : 1);
      ctx.drawImage(image, -boxW / 2, -boxH / 2, boxW, boxH);
      ctx.restore();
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

    // halign 0 left, 1 centre, 2 right; valign 0 top, 1 middle, 2 bottom.
    // Lines are aligned one by one, each a line skip below the last.
    text(font, px, text, x, y, halign, valign, angle, color, alpha) {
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
      ctx.font = this.fontFor(font, px);
      ctx.textAlign = 'left';
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = cssColor(color);
      ctx.globalAlpha = alpha;
      const turned = angle !== 0;
      if (turned) {
        ctx.save();
        ctx.translate(x, y);
        ctx.rotate((-angle * Math.PI) / 180);
      }
      for (let i = 0; i < lines.length; i++) {
        if (!lines[i]) continue;
        const w = Math.ceil(ctx.measureText(lines[i]).width);
        const left = halign === 1 ? -w / 2 : halign === 2 ? -w : 0;
        const dy = top + i * lineSkip;
        if (turned) ctx.fillText(lines[i], left, dy + ascent);
        else ctx.fillText(lines[i], Math.round(x + left), Math.round(y + dy) + ascent);  // whole pixels stay crisp
      }
      if (turned) ctx.restore();
    }

    takeSnapshot(id, x, y, w, h) {
      if (w <= 0 || h <= 0) {
        this.snapshots.set(id, null);
        return;
      }
      const snap = makeCanvas(w, h);
      // Parts outside the canvas stay clear.
      const sx = Math.max(0, x), sy = Math.max(0, y);
      const ex = Math.min(this.el.width, x + w), ey = Math.min(this.el.height, y + h);
      if (ex > sx && ey > sy) snap.getContext('2d').drawImage(this.el, sx, sy, ex - sx, ey - sy, sx - x, sy - y, ex - sx, ey - sy);
      this.snapshots.set(id, snap);
    }

    drawSnapshot(id, x, y, w, h) {
      const snap = this.snapshots.get(id);
      if (!snap) return;
      this.ctx.globalAlpha = 1;
      this.ctx.drawImage(snap, x, y, w, h);
    }

    releaseSnapshot(id) {
      this.snapshots.delete(id);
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

  GW.canvas = new Painter();
})();
