// What the module draws with: the game's pictures go to a painter in the
// page, or, asked for with ?painter=worker, to the painting worker
// (paint_worker.js) where the browser lets one paint. The page paints by
// default: a worker's handed-over canvas costs the browser more in all
// (the worker's thread, the canvas's hand-over to the compositor) than it
// takes off the page's main thread, and a phone pays for every thread.
// Either way the page keeps a painter of its own for the art and fonts,
// the platform's layers over the picture, and the rasters the worker asks
// for.
import { canvasPool } from './pixel_cache.js';
import { Compositor } from './compositor.js';
import { circleCall, rectCall, snapshotCall, spriteCall, textCall } from './draw_calls.js';
import { Message } from './messages.js';
import { warnOnce } from './warn.js';

const ANSWER_MS = 3000;  // how long a worker may take to say whether it can paint
// Lists the worker may have unfinished: two, since its answer to one
// often comes after the page's next frame on a slow phone (its main
// thread busy), and that frame's picture should not wait for it; and no
// more, so that a slow painter never falls far behind.
const IN_FLIGHT = 2;

// WebKit's web process (Safari's engine, every browser's on an iPhone)
// was seen to crash within a minute of play while a worker painted a
// handed-over canvas, so there the page paints, as it always did.
function workerMayPaint() {
  const ua = navigator.userAgent;
  return !(/AppleWebKit\//.test(ua) && !/(Chrome|Chromium|Edg)\//.test(ua));
}

// A list of calls with every picture in it left out that may be: one
// that takes a snapshot stays, since later pictures draw from it, and so
// do the calls between pictures.
function withoutPictures(calls) {
  const out = [];
  let picture = null;
  for (const call of calls) {
    if (call.kind === 'begin') picture = [];
    if (!picture) {
      out.push(call);
      continue;
    }
    picture.push(call);
    if (call.kind !== 'end') continue;
    if (picture.some((c) => c.kind === 'takeSnapshot')) out.push(...picture);
    picture = null;
  }
  return out;
}

class Canvas {
  constructor() {
    this.local = new Compositor();
    this.worker = null;
    this.painting = false;  // whether the worker paints the game's pictures
    this.calls = null;      // the picture being written down for the worker
    this.between = [];      // calls made between pictures, sent with the next
    this.inFlight = 0;      // lists the worker has not finished
    this.waiting = null;    // what is to go once it has: the latest picture
    this.onLayers = false;
    this.workerFrames = 0;
    this.size = [0, 0];     // the canvas's backing, as last asked
    this.reads = [];
    this.idlers = [];
    this.artIn = new Promise((ok) => { this.artArrived = ok; });
    this.onFailed = null;   // told why, where the worker could not load the fonts or art
  }

  get framesPainted() {
    return this.painting ? this.workerFrames : this.local.framesPainted;
  }

  get painter() {
    return this.painting ? 'worker' : 'page';
  }

  // Starts the painting worker when `where` (?painter=) is 'worker', as
  // the page's scripts load: a worker takes tens of milliseconds to
  // start, and its answer, which the first picture waits for, should be
  // in before the module is. Anything else paints in the page.
  start(where) {
    if (where !== 'worker' || !workerMayPaint() || typeof Worker !== 'function' ||
        !HTMLCanvasElement.prototype.transferControlToOffscreen) {
      this.answer = Promise.resolve(false);
      return;
    }
    this.answer = new Promise((settle) => {
      const give = (ok, why) => {
        clearTimeout(timer);
        if (why) console.warn('gyrelle: painting in the page: ' + why);
        settle(ok);
      };
      const timer = setTimeout(() => give(false, 'the painting worker did not answer'), ANSWER_MS);
      try {
        this.worker = new Worker('js/paint_worker.js', { type: 'module', name: new URL('./', location.href).href });
      } catch (e) {
        give(false, String(e));
        return;
      }
      this.worker.onmessage = (event) => {
        if (event.data.type === Message.CAN) give(event.data.ok, '');  // a browser that cannot is no fault
      };
      this.worker.onerror = (event) => give(false, event.message || 'the painting worker failed');
    });
  }

  // Resolves once it is known whether the game's pictures go to the
  // worker, and then `el`, the game's canvas, is the worker's, made
  // `size` ([w, h]) as the first picture will be.
  prepare(el, size) {
    return this.answer.then((ok) => {
      if (ok) {
        this.adopt(this.worker, el, size);
      } else if (this.worker) {
        this.worker.terminate();
        this.worker = null;
      }
    });
  }

  adopt(worker, el, size) {
    this.painting = true;
    worker.onerror = (event) => console.error('gyrelle: the painter stopped: ' + (event.message || event));
    worker.onmessage = (event) => this.heard(event.data);
    const canvas = el.transferControlToOffscreen();
    worker.postMessage({ type: Message.ATTACH, canvas, size }, [canvas]);
  }

  heard(m) {
    if (m.type === Message.DONE || m.type === Message.PAINTED) this.workerFrames = Math.max(this.workerFrames, m.frames);
    if (m.type === Message.DONE) {
      this.inFlight--;
      const next = this.waiting;
      this.waiting = null;
      if (next) this.send(next);
      else if (this.inFlight === 0) for (const ok of this.idlers.splice(0)) ok();
    } else if (m.type === Message.FAILED) {
      console.error('gyrelle: the painter has no fonts or art: ' + m.why);
      if (this.onFailed) this.onFailed(m.why);
    } else if (m.type === Message.FONTS) {
      this.addFonts(m.table, m.files).catch((e) => warnOnce('the page has no fonts for its layers: ' + e));
    } else if (m.type === Message.ART) {
      this.addArt(m.bundle, true);
    } else if (m.type === Message.RASTER) {
      this.rasterFor(m);
    } else if (m.type === Message.READ) {
      const done = this.reads.shift();
      if (done) done(m.read);
    }
  }

  // A raster the worker asks for, drawn here from the decoded art and handed over.
  async rasterFor({ key, file, width, height, scaleX, scaleY }) {
    await this.artIn;
    await this.local.art.decoded(file);
    const made = this.local.art.rasterise(file, width, height, scaleX, scaleY);
    // One that cannot be handed over is left out, as art that cannot be decoded is.
    const bitmap = made ? await createImageBitmap(made).catch(() => null) : null;
    if (made) canvasPool.give(made);  // its pixels are the bitmap's now
    this.worker.postMessage({ type: Message.RASTER, key, file, bitmap }, bitmap ? [bitmap] : []);
  }

  // --- what the page loads before the first frame --------------------------

  // The page's own art and fonts: fetched by the worker where it paints
  // (and handed here), else by the page (boot.js).

  // The whole art.json, or more art; `fromWorker`, what the worker has already.
  addArt(bundle, fromWorker) {
    for (const [file, svg] of Object.entries(bundle)) this.local.art.add(file, svg);
    if (this.painting && !fromWorker) {
      const polygons = {};
      for (const file of Object.keys(bundle)) polygons[file] = this.local.art.polygonOf(file);
      this.worker.postMessage({ type: Message.ART, polygons });
    }
    this.artArrived();
  }

  // fonts.json, and each face's file by its name there.
  addFonts(table, files) {
    return this.local.fonts.addAll(table, files, document.fonts);
  }

  decodeRest() {
    this.local.art.decodeRest();
  }

  // The game's canvas (unless the worker has it) and the layers'.
  attach(el, layerEl) {
    this.local.attach(this.painting ? null : el, layerEl);
  }

  // --- a frame -------------------------------------------------------------

  // Each call as the module makes it (js_canvas.cpp), made into the object
  // the painter keeps (draw_calls.js) here, where its arguments arrive;
  // painted here, or written into the worker's list.
  add(call) {
    if (!this.painting || this.onLayers) this.local.add(call);
    else (this.calls || this.between).push(call);
  }

  // Between pictures, or on the layers, a snapshot is taken or let go as it comes.
  control(entry) {
    if (!this.painting || this.onLayers) this.local.apply(entry);
    else (this.calls || this.between).push(entry);
  }

  begin(w, h, clear, px, py, pw, ph) {
    this.size = [w, h];
    const entry = { kind: 'begin', w, h, clear, port: [px, py, pw, ph] };
    if (!this.painting) {
      this.local.begin(entry);
      return;
    }
    this.calls = this.between;
    this.between = [];
    this.calls.push(entry);
  }

  fillRect(x, y, w, h, color, alpha) {
    this.add(rectCall(x, y, w, h, color, alpha));
  }

  fillCircle(cx, cy, rx, ry, segments, color, alpha) {
    this.add(circleCall(cx, cy, rx, ry, segments, color, alpha));
  }

  sprite(file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha) {
    this.add(spriteCall(file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha));
  }

  text(font, px, text, x, y, halign, valign, angle, color, alpha) {
    this.add(textCall(font, px, text, x, y, halign, valign, angle, color, alpha));
  }

  takeSnapshot(id, x, y, w, h) {
    this.control({ kind: 'takeSnapshot', id, x, y, w, h });
  }

  drawSnapshot(id, x, y, w, h) {
    this.add(snapshotCall(id, x, y, w, h));
  }

  releaseSnapshot(id) {
    this.control({ kind: 'releaseSnapshot', id });
  }

  end() {
    if (!this.painting) {
      this.local.end();
      return;
    }
    const calls = this.calls;
    this.calls = null;
    calls.push({ kind: 'end' });
    this.send(calls);
  }

  // While the worker is busy, the latest picture waits and an earlier
  // one still waiting is dropped, so a slow painter shows fewer pictures,
  // never late ones.
  send(calls) {
    if (this.inFlight >= IN_FLIGHT) {
      this.waiting = this.waiting ? withoutPictures(this.waiting).concat(calls) : calls;
      return;
    }
    this.inFlight++;
    this.worker.postMessage({ type: Message.PICTURE, calls });
  }

  // --- the platform's layers, always painted here ---------------------------

  layersBegin(w, h) {
    this.onLayers = true;
    this.local.layersBegin(w, h);
  }

  layerClip(x, y, w, h) {
    this.local.layerClip(x, y, w, h);
  }

  layersEnd() {
    this.local.layersEnd();
    this.onLayers = false;
  }

  // --- for tests -----------------------------------------------------------

  // Resolves once every picture sent so far is painted or held back.
  idle() {
    if (!this.painting || this.inFlight === 0) return Promise.resolve();
    return new Promise((ok) => this.idlers.push(ok));
  }

  // The canvas's pixels: { w, h, data (RGBA) }, now or (`next`) once the
  // next picture painted from its calls is up, then with that picture's
  // calls as `picture` ({ w, h, clear, port, ops }).
  readPicture(next) {
    if (this.painting) {
      return new Promise((done) => {
        this.reads.push(done);
        this.worker.postMessage({ type: Message.READ, next: !!next });
      });
    }
    const local = this.local;
    if (!next) return Promise.resolve(local.readCanvas(null));
    return new Promise((done) => {
      local.onPicture = (f) => {
        local.onPicture = null;
        done(local.readCanvas(f));
      };
    });
  }
}

export const canvas = new Canvas();
canvas.start(new URLSearchParams(location.search).get('painter'));
