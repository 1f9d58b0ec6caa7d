// What the module draws with: the game's pictures go to a painter in the
// page, or, asked for with ?painter=worker, to the painting worker
// (paint_worker.js) where the browser lets one paint. The page paints by
// default: a worker's handed-over canvas costs the browser more in all
// (the worker's thread, the canvas's hand-over to the compositor) than it
// takes off the page's main thread, and a phone pays for every thread.
// Either way the page keeps a painter of its own for the art and fonts,
// the platform's layers over the picture, and the rasters the worker asks
// for.
'use strict';

(function () {
  const GW = window.GyrelleWeb;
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
      if (call[0] === 'begin') picture = [];
      if (!picture) {
        out.push(call);
        continue;
      }
      picture.push(call);
      if (call[0] !== 'end') continue;
      if (picture.some((c) => c[0] === 'takeSnapshot')) out.push(...picture);
      picture = null;
    }
    return out;
  }

  class Canvas {
    constructor() {
      this.local = new GW.Painter();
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
          this.worker = new Worker('js/paint_worker.js', { name: new URL('./', location.href).href });
        } catch (e) {
          give(false, String(e));
          return;
        }
        this.worker.onmessage = (event) => {
          if (event.data.type === 'can') give(event.data.ok, '');  // a browser that cannot is no fault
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
      worker.postMessage({ type: 'attach', canvas, size }, [canvas]);
    }

    heard(m) {
      if (m.type === 'done' || m.type === 'painted') this.workerFrames = Math.max(this.workerFrames, m.frames);
      if (m.type === 'done') {
        this.inFlight--;
        const next = this.waiting;
        this.waiting = null;
        if (next) this.send(next);
        else if (this.inFlight === 0) for (const ok of this.idlers.splice(0)) ok();
      } else if (m.type === 'failed') {
        console.error('gyrelle: the painter has no fonts or art: ' + m.why);
        if (this.onFailed) this.onFailed(m.why);
      } else if (m.type === 'fonts') {
        this.addFonts(m.table, m.files).catch((e) => this.local.warnOnce('the page has no fonts for its layers: ' + e));
      } else if (m.type === 'art') {
        this.addArt(m.bundle, true);
      } else if (m.type === 'raster') {
        this.rasterFor(m);
      } else if (m.type === 'read') {
        const done = this.reads.shift();
        if (done) done(m.read);
      }
    }

    // A raster the worker asks for, drawn here from the decoded art and handed over.
    async rasterFor({ key, file, width, height, scaleX, scaleY }) {
      await this.artIn;
      await this.local.decoded(file);
      const made = this.local.rasterise(file, width, height, scaleX, scaleY);
      // One that cannot be handed over is left out, as art that cannot be decoded is.
      const bitmap = made ? await createImageBitmap(made).catch(() => null) : null;
      if (made) GW.canvasPool.give(made);  // its pixels are the bitmap's now
      this.worker.postMessage({ type: 'raster', key, file, bitmap }, bitmap ? [bitmap] : []);
    }

    // --- what the page loads before the first frame --------------------------

    // The page's own art and fonts: fetched by the worker where it paints
    // (and handed here), else by the page (boot.js).

    // The whole art.json, or more art; `fromWorker`, what the worker has already.
    addArt(bundle, fromWorker) {
      for (const [file, svg] of Object.entries(bundle)) this.local.addArt(file, svg);
      if (this.painting && !fromWorker) {
        const polygons = {};
        for (const file of Object.keys(bundle)) polygons[file] = this.local.polygonOf(file);
        this.worker.postMessage({ type: 'art', polygons });
      }
      this.artArrived();
    }

    // fonts.json, and each face's file by its name there.
    addFonts(table, files) {
      return this.local.addFonts(table, files, document.fonts);
    }

    decodeRest() {
      this.local.decodeRest();
    }

    // The game's canvas (unless the worker has it) and the layers'.
    attach(el, layerEl) {
      this.local.attach(this.painting ? null : el, layerEl);
    }

    // --- a frame -------------------------------------------------------------

    call(name, args) {
      if (!this.painting || this.onLayers) this.local[name](...args);
      else (this.calls || this.between).push([name, args]);
    }

    begin(...args) {
      this.size = [args[0], args[1]];
      if (!this.painting) {
        this.local.begin(...args);
        return;
      }
      this.calls = this.between;
      this.between = [];
      this.calls.push(['begin', args]);
    }

    fillRect(...args) { this.call('fillRect', args); }
    fillCircle(...args) { this.call('fillCircle', args); }
    sprite(...args) { this.call('sprite', args); }
    text(...args) { this.call('text', args); }
    takeSnapshot(...args) { this.call('takeSnapshot', args); }
    drawSnapshot(...args) { this.call('drawSnapshot', args); }
    releaseSnapshot(...args) { this.call('releaseSnapshot', args); }

    end() {
      if (!this.painting) {
        this.local.end();
        return;
      }
      const calls = this.calls;
      this.calls = null;
      calls.push(['end', []]);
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
      this.worker.postMessage({ type: 'picture', calls });
    }

    // --- the platform's layers, always painted here ---------------------------

    layersBegin(w, h) {
      this.onLayers = true;
      this.local.layersBegin(w, h);
    }

    layerClip(...args) {
      this.local.layerClip(...args);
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
          this.worker.postMessage({ type: 'read', next: !!next });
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

  GW.canvas = new Canvas();
  GW.canvas.start(new URLSearchParams(location.search).get('painter'));
})();
