// The primitives: a rectangle, a circle, a sprite, a line of text and a
// snapshot, each painted from its call (draw_calls.js) on `ctx`, whichever
// canvas the compositor paints at the moment. Every coordinate comes in
// canvas pixels; sprites come as rasters of the art cache's, text with the
// bundled fonts.
import { cacheCanvas } from './art_cache.js';
import { cssColor, tinted } from './colors.js';
import { turnedKey } from './draw_calls.js';
import { clampBox, grow, turnedBox } from './geometry.js';
import { warnOnce } from './warn.js';

// Sprites come rasterised at 1 to 1.19 times the size they are drawn
// (the renderer's size buckets), where bilinear filtering ('low') looks
// as the finer filters do and costs the browser far less to paint. The
// reference picture, which the tests compare with, keeps the finest.
export function resetContext(ctx, quality) {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = quality;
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

export class Primitives {
  // `snapshots`, id -> canvas, is the compositor's, which takes them.
  constructor(art, fonts, snapshots) {
    this.art = art;
    this.fonts = fonts;
    this.snapshots = snapshots;
    this.ctx = null;
    // While painting the reference picture: the finest filtering, and
    // text drawn glyph by glyph rather than from kept lines.
    this.reference = false;
    this.steady = false;  // whether the sprite call being painted was drawn so in the last picture
  }

  quality() {
    return this.reference ? 'high' : 'low';
  }

  paint(call) {
    switch (call.kind) {
      case 'rect': this.rect(call); break;
      case 'circle': this.circle(call); break;
      case 'sprite': this.sprite(call); break;
      case 'text': this.text(call); break;
      case 'snapshot': this.snapshot(call); break;
    }
  }

  rect({ x, y, w, h, color, alpha }) {
    const ctx = this.ctx;
    ctx.globalAlpha = alpha;
    ctx.fillStyle = cssColor(color);
    ctx.fillRect(x, y, w, h);
  }

  circle({ cx, cy, rx, ry, segments, color, alpha }) {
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

  sprite(call) {
    const { atX, atY, left, top, boxW, boxH, angle, flips } = call;
    // A solid polygon is filled as one: a browser fills a shape many
    // times faster than it paints a turned image, and its edges are the
    // same to a level or two.
    const polygon = this.art.polygonOf(call.file);
    if (polygon && !this.reference) {
      this.polygon(polygon, call);
      return;
    }
    const image = this.art.raster(call.file, call.width, call.height, call.rasterX, call.rasterY, call.blend);
    if (!image) return;
    const ctx = this.ctx;
    ctx.globalAlpha = call.alpha;
    if (angle === 0 && flips === 0) {
      ctx.drawImage(image, atX - left, atY - top, boxW, boxH);
      return;
    }
    // A browser paints a turned image pixel by pixel at several times the
    // cost of a plain copy. A turned sprite drawn as it was in the last
    // picture (a spike that stays put) is drawn once onto a clear canvas
    // at the same fraction of a pixel and copied from there, whole pixels
    // to whole pixels: the same pixels for far less.
    if (angle !== 0 && !this.reference && this.steady) {
      const t = this.turnedSprite(call, image);
      ctx.drawImage(t.canvas, t.x, t.y);
      return;
    }
    drawTurned(ctx, image, atX, atY, left, top, boxW, boxH, angle, flips);
  }

  // The corners are placed here rather than by the context's transform:
  // fewer calls into the canvas, the same shape.
  polygon(polygon, { atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha }) {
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

  turnedSprite(call, image) {
    const key = turnedKey(call);
    const hit = this.art.turned.get(key);
    if (hit) return hit;
    const { atX, atY, left, top, boxW, boxH, angle, flips } = call;
    const [x, y, w, h] = clampBox(grow(turnedBox(atX, atY, -left, -top, boxW, boxH, angle), 2), Infinity, Infinity);
    const canvas = cacheCanvas(w, h);
    const ctx = canvas.getContext('2d');
    resetContext(ctx, this.quality());
    drawTurned(ctx, image, atX - x, atY - y, left, top, boxW, boxH, angle, flips);
    const made = { canvas, x, y };
    this.art.turned.set(key, made);
    return made;
  }

  // A line drawn once, in its colour, on a clear canvas of its own with a
  // margin for glyphs that reach past their box, to be copied whole
  // pixels to whole pixels: the same pixels as drawing its glyphs there,
  // for far less.
  textRaster(font, px, line, color, ascent, width) {
    const key = font + '|' + px + '|' + color + '|' + line;
    const hit = this.art.textRasters.get(key);
    if (hit) return hit;
    const f = this.fonts.get(font);
    const margin = Math.ceil(px / 3) + 2;
    const canvas = cacheCanvas(width + 2 * margin, Math.ceil(f.lineSkip * px) + 2 * margin);
    const ctx = canvas.getContext('2d');
    ctx.font = this.fonts.css(font, px);
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = cssColor(color);
    ctx.fillText(line, margin, margin + ascent);
    const made = { canvas, margin };
    this.art.textRasters.set(key, made);
    return made;
  }

  // Lines are aligned one by one, each a line skip below the last.
  text({ font, px, text, x, y, halign, valign, angle, color, alpha }) {
    const f = this.fonts.get(font);
    if (!f) {
      warnOnce('font ' + font + ' is not loaded');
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
      ctx.font = this.fonts.css(font, px);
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
      const w = this.fonts.lineWidth(ctx, font, px, lines[i]);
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

  snapshot({ id, x, y, w, h }) {
    const snap = this.snapshots.get(id);
    if (!snap) return;
    this.ctx.globalAlpha = 1;
    this.ctx.drawImage(snap, x, y, w, h);
  }
}
