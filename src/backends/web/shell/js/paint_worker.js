// The painting worker: paints the game's pictures on the page's canvas,
// handed over to it, so that the page's main thread only runs the game. A
// phone's main thread is its slowest and busiest; painting a full-screen
// canvas and handing it to the compositor was most of its time a frame.
// The page sends each picture's calls as one list (canvas.js). Sprites
// come from the page as rasters at the sizes asked for, since SVG decodes
// only in a page; text is drawn here with the same fonts. A module worker,
// so it shares the page's modules: the compositor, the message types.
import { ArtCache, WHITE, rasterKey, rasterScales, solidPolygon } from './art_cache.js';
import { Compositor } from './compositor.js';
import { fetchArt, fetchFonts } from './fetches.js';
import { Message } from './messages.js';
import { warnOnce } from './warn.js';

// Whether this browser lets a worker paint: a 2D canvas of its own and fonts.
function canPaint() {
  try {
    return typeof OffscreenCanvas === 'function' && !!new OffscreenCanvas(1, 1).getContext('2d') &&
           typeof FontFace === 'function' && !!self.fonts && typeof self.fonts.add === 'function';
  } catch {
    return false;
  }
}

// First of what the worker does once its modules (the page's own, which
// the browser has by now) are in, so that the page, which waits for the
// answer, has it soonest.
postMessage({ type: Message.CAN, ok: canPaint() });

// The art as the page has it: which frames there are and which of them are
// solid polygons, and their untinted rasters, asked of the page as they are
// first drawn.
class WorkerArt extends ArtCache {
  constructor() {
    super();
    this.polygonTable = new Map();  // every frame of art -> its solid polygon or null
    this.asked = new Set();         // untinted rasters asked of the page and not in yet
    this.failed = new Set();        // frames the page cannot draw
  }

  polygonOf(file) {
    return this.polygonTable.get(file) || null;
  }

  // The untinted raster's key, asked of the page if it is not kept.
  baseRaster(file, width, height, scaleX, scaleY) {
    [scaleX, scaleY] = rasterScales(width, height, scaleX, scaleY);
    const key = rasterKey(file, scaleX, scaleY, WHITE);
    if (!this.rasters.has(key) && !this.asked.has(key) && !this.failed.has(file)) {
      this.asked.add(key);
      postMessage({ type: Message.RASTER, key, file, width, height, scaleX, scaleY });
    }
    return key;
  }

  spriteReady({ file, width, height, rasterX, rasterY }, reference) {
    if (!this.polygonTable.has(file) || this.failed.has(file)) return true;  // named once when drawn
    const kept = this.rasters.has(this.baseRaster(file, width, height, rasterX, rasterY));
    return kept || (this.polygonTable.get(file) !== null && !reference);
  }

  // Kept rasters only: one that is not is on its way from the page.
  rasterise(file, width, height, scaleX, scaleY) {
    if (!this.polygonTable.has(file) || this.failed.has(file)) warnOnce('no art for ' + file);
    else this.baseRaster(file, width, height, scaleX, scaleY);
    return null;
  }

  receive(key, file, bitmap) {
    this.asked.delete(key);
    if (bitmap) this.rasters.set(key, bitmap);
    else this.failed.add(file);
    this.onArrived();
  }
}

const art = new WorkerArt();
const painter = new Compositor(art);

async function loadFonts(table, files) {
  await painter.fonts.addAll(table, files, self.fonts);
  // Measuring a line has each face read and ready before the first picture needs it.
  const measure = new OffscreenCanvas(1, 1).getContext('2d');
  for (const name of Object.keys(table.fonts)) {
    measure.font = painter.fonts.css(name, 16);
    measure.measureText('0123456789 Gyrelle');
  }
}


// The fonts and art, fetched here as the worker starts: what the page
// fetched would reach the worker only once the module's start-up frees the
// page's main thread. The page gets them from here (it rasterises the art,
// and paints the layers' text). The site's folder comes as the worker's
// name, before any message could.
const site = self.name || new URL('../', self.location.href).href;
const fontsIn = fetchFonts(site).then(async ({ table, files }) => {
  await loadFonts(table, files);
  postMessage({ type: Message.FONTS, table, files });
});
const artIn = fetchArt(site).then((bundle) => {
  for (const [file, svg] of Object.entries(bundle)) art.polygonTable.set(file, solidPolygon(svg));
  postMessage({ type: Message.ART, bundle });
});
for (const loading of [fontsIn, artIn]) loading.catch((e) => postMessage({ type: Message.FAILED, why: String(e) }));

let reader = null;  // a read waiting for the next picture
let inPicture = false;  // painting a list, whose answer gives the count

// The canvas's pixels as they are, and the calls of the picture they show.
function sendPixels(f) {
  const read = painter.readCanvas(f);
  postMessage({ type: Message.READ, read }, [read.data.buffer]);
}

// Each message is a task of the page's main thread: a picture painted
// from its list is counted in the list's answer, one held back as it is painted.
painter.onPicture = (f) => {
  if (!inPicture) postMessage({ type: Message.PAINTED, frames: painter.framesPainted });
  if (reader) {
    reader = null;
    sendPixels(f);
  }
};

const handlers = {
  // Art the page adds after art.json (tests).
  [Message.ART]({ polygons }) {
    for (const [file, polygon] of Object.entries(polygons)) art.polygonTable.set(file, polygon);
  },
  // The canvas at the size it will first be painted at. A canvas's backing
  // is made when it is first used, tens of milliseconds for a screen-sized
  // one here: reading a pixel has it made now, while the page's main thread
  // starts the module, rather than in the first picture.
  [Message.ATTACH]({ canvas, size }) {
    painter.attach(canvas, null);
    if (!size) return;
    [canvas.width, canvas.height] = size;
    painter.mainCtx.getImageData(0, 0, 1, 1);
  },
  // A picture with text waits for the fonts; one without need not (the first).
  async [Message.PICTURE]({ calls }) {
    if (calls.some((c) => c.kind === 'text')) await fontsIn.catch(() => {});
    inPicture = true;
    try {
      for (const entry of calls) painter.apply(entry);
    } finally {
      inPicture = false;
    }
    postMessage({ type: Message.DONE, frames: painter.framesPainted });
    // The background canvas the next pictures paint from, made once the
    // first is up rather than in front of it (30-50 ms here).
    if (!painter.back && painter.framesPainted > 0) {
      setTimeout(() => {
        if (!painter.back) painter.prepareBackground(painter.el.width, painter.el.height);
      }, 0);
    }
  },
  [Message.RASTER]({ key, file, bitmap }) {
    art.receive(key, file, bitmap);
  },
  [Message.READ]({ next }) {
    if (next) reader = true;
    else sendPixels(null);
  },
};

// In order, and once the art is in: sprites wait for rasters of known art
// only. The canvas is taken at once, to make its backing meanwhile.
let queue = artIn.catch(() => {});
self.onmessage = (event) => {
  const message = event.data;
  const handler = handlers[message.type];
  if (!handler) return;
  if (message.type === Message.ATTACH) {
    handler(message);
    return;
  }
  queue = queue.then(() => handler(message)).catch((e) => console.error('gyrelle: the painter: ' + (e.stack || e)));
};

