// Drawn canvases kept for reuse under a budget of pixels, the least
// recently used going first. One let go gives its pixels back at once (its
// size set to nothing, a bitmap closed): left to the collector, dropped
// canvases held tens of megabytes of the renderer's memory while the
// script's own heap stayed small, so the collector never saw a reason to run.
// The canvas itself is kept, at no size, to be drawn on again: a new canvas
// and its context are browser objects that only a full collection frees, so
// making a few a second grew the renderer by megabytes a minute.
// No imports: its test loads it under node as it is.

// Canvases at no size, waiting to be made again; `make(w, h)` makes a new one.
export class CanvasPool {
  constructor(make, limit = 256) {
    this.make = make;
    this.limit = limit;
    this.free = [];
  }

  // A clear canvas of w x h whose context, if it has one, is in its first
  // state: setting a canvas's size clears it and resets its context.
  take(w, h) {
    const canvas = this.free.pop();
    if (!canvas) return this.make(w, h);
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  give(canvas) {
    canvas.width = 0;
    canvas.height = 0;
    if (this.free.length < this.limit) this.free.push(canvas);
  }
}

export function newCanvas(w, h) {
  if (typeof document === 'undefined') return new OffscreenCanvas(w, h);
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

export const canvasPool = new CanvasPool(newCanvas);

function release(image) {
  if (typeof image.close === 'function') {
    image.close();  // an ImageBitmap
  } else {
    canvasPool.give(image);
  }
}

export class PixelCache {
  // `imageOf` finds the canvas or bitmap in what is kept under a key.
  constructor(budget, imageOf = (value) => value) {
    this.budget = budget;
    this.imageOf = imageOf;
    this.entries = new Map();  // key -> { value, pixels }, oldest first
    this.pixels = 0;
  }

  get size() {
    return this.entries.size;
  }

  has(key) {
    return this.entries.has(key);
  }

  // What is kept under `key`, now the most recently used, or undefined.
  get(key) {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    this.entries.delete(key);
    this.entries.set(key, entry);
    return entry.value;
  }

  // Keeps `value`, letting the oldest go while over the budget; the
  // newest stays whatever its size, since its caller is about to draw it.
  set(key, value) {
    this.delete(key);
    const image = this.imageOf(value);
    const pixels = image.width * image.height;
    this.entries.set(key, { value, pixels });
    this.pixels += pixels;
    for (const [oldKey] of this.entries) {
      if (this.pixels <= this.budget || this.entries.size <= 1) break;
      this.delete(oldKey);
    }
  }

  delete(key) {
    const entry = this.entries.get(key);
    if (!entry) return;
    this.entries.delete(key);
    this.pixels -= entry.pixels;
    release(this.imageOf(entry.value));
  }
}
