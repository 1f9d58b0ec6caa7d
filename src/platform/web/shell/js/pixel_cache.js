// Drawn canvases kept for reuse under a budget of pixels, the least
// recently used going first. One let go gives its pixels back at once (its
// size set to nothing, a bitmap closed): left to the collector, dropped
// canvases held tens of megabytes of the renderer's memory while the
// script's own heap stayed small, so the collector never saw a reason to run.
'use strict';

(function (global) {
  const GW = (global.GyrelleWeb = global.GyrelleWeb || {});

  function release(image) {
    if (typeof image.close === 'function') {
      image.close();  // an ImageBitmap
    } else {
      image.width = 0;
      image.height = 0;
    }
  }

  class PixelCache {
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

  GW.PixelCache = PixelCache;
})(typeof window !== 'undefined' ? window : self);
