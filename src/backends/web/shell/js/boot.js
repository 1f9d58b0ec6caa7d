// Starts the game: once the module, the fonts and the art (asked for as
// the page started, by loads.js) and the painting worker's answer are in,
// the frame loop runs from requestAnimationFrame. Sounds decode in the
// background meanwhile. Also what the page's modules show outside them:
// window.GyrelleWeb, what the module's calls (js_*.cpp) and the browser
// tests reach, and the page's debug hook, window.gyrelle, which the
// browser tests read.
import { audio } from './audio.js';
import { canvas } from './canvas.js';
import { fetchArt, fetchFonts } from './fetches.js';
import { input } from './input.js';
import { early } from './loads.js';
import { online } from './online.js';
import { onePlayer } from './one_player.js';
import { page } from './page.js';
import { savesNotice } from './saves_notice.js';
import { storage } from './storage.js';

// The module's glue calls into the page by these names (GyrelleWeb.canvas
// for every drawing call, .audio, .page), and the tests read the rest.
window.GyrelleWeb = { audio, canvas, online, page, storage };

const DATA_DIR = '/data';  // the module's data folder, kept in IndexedDB
// Beyond 2 device pixels to a CSS pixel a phone's picture looks no
// sharper at arm's length, but every frame costs the square of it: a 3x
// phone's full-screen canvas has 2.25 times the pixels of a 2x one to
// fill and hand to the compositor each frame. Denser screens get a 2x
// picture, which the browser scales up.
const MAX_PIXEL_RATIO = 2;

const gameEl = document.getElementById('game');
const loading = document.getElementById('loading');
let firstFrameMs = null;
let resolveReady;
const ready = new Promise((resolve) => { resolveReady = resolve; });

// Where the page paints the game's pictures, it loads the fonts and art
// itself; the painting worker loads its own and hands them on. The art is
// SVG text only: each frame is decoded when first drawn (one that cannot
// be is left out, and named once; the game still runs).
function loadPaint() {
  return canvas.prepare(gameEl, canvasSize()).then(() => {
    if (canvas.painting) return null;
    const fonts = early.fonts || fetchFonts('');
    const art = early.art || fetchArt('');
    return Promise.all([fonts.then(({ table, files }) => canvas.addFonts(table, files)),
                        art.then((bundle) => canvas.addArt(bundle))]);
  });
}

// A phone or tablet is a touch-first device: a coarse main pointer and no
// fine one anywhere. ?os=desktop or ?os=android says otherwise.
function chosenOs() {
  const asked = new URLSearchParams(location.search).get('os');
  if (asked === 'desktop' || asked === 'android') return asked;
  const media = (q) => window.matchMedia && matchMedia(q).matches;
  return media('(pointer: coarse)') && !media('(any-pointer: fine)') ? 'android' : 'desktop';
}

// The game's command line, as the desktop's: on a phone the display is the
// page as it is at start, in the canvas's pixels, which the game fits itself to.
function gameArguments(os) {
  const args = ['--data-dir', DATA_DIR, '--os', os];
  if (os === 'android') {
    const [w, h] = canvasSize();
    args.push('--display', w + 'x' + h);
    displayGiven = [w, h];
  }
  // The online services' address, for tests; a release names its own in config.json.
  const services = new URLSearchParams(location.search).get('services');
  if (services) args.push('--services-url', services);
  return args;
}

// The module starts at once, beside the lock and the saves' database.
function loadModule() {
  const module = {
    arguments: gameArguments(OS),
    instantiateWasm: (imports, receive) => {
      early.module
        .then((wasm) => WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm)))
        .catch((e) => {
          loading.textContent = 'Gyrelle could not start: ' + e;
          console.error(e);
        });
      return {};  // the exports come later, through receive
    },
    // Once the module's memory and file system are up, before main():
    // the saves, read meanwhile, go into its data folder.
    preRun: [() => storage.restore(module)],
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
  };
  return createGyrelle(module);
}

// The canvas backs its CSS box at the screen's own pixel density, at
// most MAX_PIXEL_RATIO. On a phone that is the display the game fitted
// itself to at start; when the page turns or resizes later, the game's
// picture is scaled into the new box whole and centred, as the play area
// is on the desktop, until the game fits itself to the new display.
// Asking the canvas its size makes the browser lay the page out first, so
// the answer is kept until the page resizes or the box changes.
let knownSize = null;
function canvasSize() {
  if (!knownSize) {
    const ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
    knownSize = [Math.max(1, Math.round(gameEl.clientWidth * ratio)), Math.max(1, Math.round(gameEl.clientHeight * ratio))];
  }
  return knownSize;
}

// On a phone the game hears of a new display once the page has kept its
// size for a moment: a turn, or a window's edge dragged, fires a flurry
// of resizes, and only where it settles is worth a fitting. The game fits
// itself to it from its next scene on.
const SETTLE_MS = 300;
let game = null;  // the running module
let displayGiven = null;  // the display the game was last told of (on a phone)
let settling = null;
function reportDisplay() {
  if (!game || !displayGiven) return;
  const [w, h] = canvasSize();
  if (w === displayGiven[0] && h === displayGiven[1]) return;
  displayGiven = [w, h];
  game._gyrelle_display(w, h);
}
function sizeChanged() {
  knownSize = null;
  if (!displayGiven) return;
  clearTimeout(settling);
  settling = setTimeout(reportDisplay, SETTLE_MS);
}
window.addEventListener('resize', sizeChanged);
if (window.ResizeObserver) new ResizeObserver(sizeChanged).observe(gameEl);

canvas.onFailed = (why) => {
  if (firstFrameMs === null) loading.textContent = 'Gyrelle could not start: ' + why;
};

function run(module) {
  canvas.attach(gameEl, document.getElementById('layers'));
  input.attach(module, gameEl);
  page.attach(module, OS);
  onePlayer.listen();
  online.attach(module);
  savesNotice.attach(storage);
  game = module;
  reportDisplay();  // the page may have turned while the game loaded

  const frame = (timestamp) => {
    const [w, h] = canvasSize();
    const going = module._gyrelle_frame(timestamp, w, h) !== 0;
    storage.check();
    page.afterFrame();
    if (firstFrameMs === null && canvas.framesPainted > 0) {
      firstFrameMs = performance.now();  // since the page was asked for
      loading.hidden = true;
      audio.loadAll();  // the sounds and the rest of the art only now: the first picture should not wait on them
      canvas.decodeRest();
      resolveReady();
      registerWorker();
    }
    if (!going && firstFrameMs === null) loading.textContent = 'Gyrelle could not start (the console says why).';
    if (going && !onePlayer.stopped) requestAnimationFrame(frame);
  };
  // The first frame at once, not at the next refresh: the picture is
  // ready for the compositor up to a refresh sooner.
  frame(performance.now());

  window.gyrelle = {
    ready,
    // The same JSON as the desktop's --dump lines.
    state: () => JSON.parse(module.UTF8ToString(module._gyrelle_state())),
    // Only the entities of the kinds named, with the scene, view and port:
    // far cheaper than state() in a busy frame.
    peek: (kinds) => JSON.parse(module.UTF8ToString(module.ccall('gyrelle_peek', 'number', ['string'], [kinds.join(',')]))),
    stats: () => ({
      firstFrameMs,
      framesPainted: canvas.framesPainted,
      painter: canvas.painter,
      storageSyncs: storage.syncs,
      storageKept: storage.persistent,
      storageBusy: storage.busy,
      storageTrouble: storage.trouble,
      storageNotice: savesNotice.showing,
      audio: audio.summary(),
      opened: page.opened.slice(),
      refused: page.refused.slice(),
      handedOver: onePlayer.stopped,
      display: displayGiven && { w: displayGiven[0], h: displayGiven[1] },
    }),
  };
}

function registerWorker() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('gyrelle: no offline copy: ' + e));
}

const OS = chosenOs();  // once per start, as the game fits itself once

// The art and fonts load meanwhile; the saves' database opens at once,
// and is read only once no other page plays.
storage.load(DATA_DIR, onePlayer.acquire());
Promise.all([loadModule(), loadPaint()])
  .then(([module]) => run(module))
  .catch((e) => {
    loading.textContent = 'Gyrelle could not start: ' + e;
    console.error(e);
  });
