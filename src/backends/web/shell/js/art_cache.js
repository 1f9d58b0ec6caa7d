// The art and what is drawn from it: each frame's SVG text, decoded when
// first drawn; its rasters by size bucket and tint; and the pixel caches of
// turned sprites and lines of text the primitives draw, all on canvases
// from the shared pool. The painting worker's art cache (paint_worker.js)
// gets its rasters from the page's, since SVG decodes only in a page.
import { cssColor } from './colors.js';
import { PixelCache, canvasPool, newCanvas } from './pixel_cache.js';
import { warnOnce } from './warn.js';

const MAX_RASTER = 4096;  // pixels along a side, as on the desktop
// Pixels kept drawn, by kind, before the oldest go: 40 MB in all. A
// phone's play keeps 0.8 million in sprite rasters, and a 4K screen's
// about five; turned sprites and lines of text are drawn afresh as they
// change (a spike's angle, a score), so theirs need hold only a few
// screens' worth at a time (a phone shows about a quarter of a million
// pixels of each).
const RASTER_BUDGET = 8 * 1024 * 1024;
const TURNED_BUDGET = 1024 * 1024;
const TEXT_BUDGET = 1024 * 1024;
export const WHITE = 0xffffff;

// A canvas of its own, never given back (the picture's, its background, a snapshot).
export function makeCanvas(w, h) {
  return newCanvas(Math.max(1, w), Math.max(1, h));
}

// A canvas for the caches, drawn on with a plain context, made again from
// one they let go where there is one.
export function cacheCanvas(w, h) {
  return canvasPool.take(Math.max(1, w), Math.max(1, h));
}

// A raster's size along each side, at most MAX_RASTER pixels: [scaleX, scaleY].
export function rasterScales(width, height, scaleX, scaleY) {
  return [Math.min(scaleX, MAX_RASTER / Math.max(width, 1)), Math.min(scaleY, MAX_RASTER / Math.max(height, 1))];
}

// What names a frame's raster at those scales and tint.
export function rasterKey(file, scaleX, scaleY, tint) {
  return file + '|' + scaleX + '|' + scaleY + '|' + tint;
}

// Art that is one polygon of one solid colour and nothing else (a spike):
// its corners in the art's own units, its size in them and its colour,
// or null for any other art.
export function solidPolygon(svg) {
  const m = /^\s*<svg\b[^>]*\bviewBox="0 0 ([\d.]+) ([\d.]+)"[^>]*>\s*<polygon points="([-\d., ]+)" fill="#([0-9a-fA-F]{6})"\s*\/>\s*<\/svg>\s*$/.exec(svg);
  if (!m) return null;
  const numbers = m[3].trim().split(/[\s,]+/).map(Number);
  if (numbers.length < 6 || numbers.length % 2 || numbers.some((n) => !Number.isFinite(n))) return null;
  return { w: Number(m[1]), h: Number(m[2]), points: numbers, rgb: parseInt(m[4], 16) };
}

export class ArtCache {
  constructor() {
    this.art = new Map();  // frame file -> { svg, image, state: 'new' | 'decoding' | 'ready' | 'failed', polygon, waiting }
    this.rasters = new PixelCache(RASTER_BUDGET);  // "file|scale|tint" -> canvas
    this.turned = new PixelCache(TURNED_BUDGET, (t) => t.canvas);  // a turned sprite's call, alpha aside -> { canvas, x, y }
    this.textRasters = new PixelCache(TEXT_BUDGET, (t) => t.canvas);  // "font|px|colour|line" -> { canvas, margin }
    this.onArrived = () => {};  // called when art comes in that a picture may be waiting for
  }

  // The art comes as SVG text and is decoded when first drawn, so the
  // first picture waits only for its own sprites; once it is up, the rest
  // is decoded in the background (decodeRest).
  add(file, svg) {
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
        else warnOnce('cannot decode ' + file);
        for (const done of a.waiting.splice(0)) done();
        this.onArrived();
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
  // the `reference` picture still uses).
  spriteReady(call, reference) {
    const ready = this.artReady(call.file);
    return ready || (this.art.get(call.file).polygon !== null && !reference);
  }

  // A frame's untinted raster drawn from its decoded art, or null.
  rasterise(file, width, height, scaleX, scaleY) {
    const a = this.art.get(file);
    const image = a && a.image;
    if (!image) {
      if (!a || a.state === 'failed') warnOnce('no art for ' + file);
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
    this.rasters.set(key, made);
    return made;
  }
}
