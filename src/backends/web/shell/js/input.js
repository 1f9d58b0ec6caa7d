// Hands the page's pointer, key, focus and visibility events to the module,
// which maps them into the scene. Keeps the browser from scrolling, zooming
// or selecting while the game is touched.

import { audio } from './audio.js';
import { onePlayer } from './one_player.js';
import { storage } from './storage.js';

const DOWN = 0, MOVE = 1, UP = 2;

class PageInput {
  constructor() {
    this.module = null;
    this.canvas = null;
    this.hidden = false;  // the game has been told the page is hidden
  }

  on(target, type, fn, options) {
    target.addEventListener(type, fn, options);
  }

  // Canvas pixels of an event, whatever the CSS size and pixel ratio.
  canvasPoint(e) {
    const r = this.canvas.getBoundingClientRect();
    return [((e.clientX - r.left) * this.canvas.width) / Math.max(1, r.width),
            ((e.clientY - r.top) * this.canvas.height) / Math.max(1, r.height)];
  }

  // False once the page has handed the game over to another one.
  live() {
    return !onePlayer.stopped;
  }

  pointer(phase, e) {
    if (!this.live()) return;
    const [x, y] = this.canvasPoint(e);
    this.module._gyrelle_pointer(phase, e.pointerId, e.pointerType === 'mouse' ? 1 : 0, e.button, x, y);
  }

  attach(module, canvas) {
    this.module = module;
    this.canvas = canvas;
    const passiveNo = { passive: false };

    this.on(canvas, 'pointerdown', (e) => {
      audio.unlock();
      if (canvas.setPointerCapture) {
        try {
          canvas.setPointerCapture(e.pointerId);  // its moves and release reach us even off the canvas
        } catch {
          /* the pointer is already gone */
        }
      }
      this.pointer(DOWN, e);
      e.preventDefault();
    }, passiveNo);
    this.on(canvas, 'pointermove', (e) => {
      const moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
      this.pointer(MOVE, moves.length ? moves[moves.length - 1] : e);
    });
    this.on(canvas, 'pointerup', (e) => {
      audio.unlock();
      this.pointer(UP, e);
      e.preventDefault();
    }, passiveNo);
    this.on(canvas, 'pointercancel', (e) => this.pointer(UP, e));
    this.on(canvas, 'lostpointercapture', (e) => this.pointer(UP, e));  // a second up is ignored

    this.on(window, 'keydown', (e) => {
      audio.unlock();
      if (this.key(1, e)) e.preventDefault();
    });
    this.on(window, 'keyup', (e) => {
      if (this.key(0, e)) e.preventDefault();
    });

    // Some browsers only count these as the touch that may start audio.
    for (const type of ['touchend', 'click']) this.on(document, type, () => audio.unlock());
    // No scrolling, pinching, double-tap zoom or long-press menu.
    for (const type of ['touchmove', 'touchstart', 'gesturestart', 'gesturechange', 'dblclick', 'contextmenu'])
      this.on(document, type, (e) => {
        if (e.cancelable && !(e.target.closest && e.target.closest('a'))) e.preventDefault();  // links stay tappable
      }, passiveNo);
    this.on(window, 'wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, passiveNo);

    this.on(window, 'blur', () => { if (this.live()) module._gyrelle_blur(); });
    this.on(document, 'visibilitychange', () => this.visibility());
    // A page may go away, or be frozen in the background, with no
    // visibilitychange before (a closed tab, a navigation).
    this.on(window, 'pagehide', () => this.leave());
    this.on(document, 'freeze', () => this.leave());
    this.on(window, 'pageshow', (e) => { if (e.persisted) this.visibility(); });
  }

  key(down, e) {
    if (!this.live()) return false;
    return this.module.ccall('gyrelle_key', 'number', ['number', 'string', 'string', 'number'],
                             [down, e.key || '', e.code || '', e.repeat ? 1 : 0]) !== 0;
  }

  visibility() {
    if (!this.live()) return;
    if (document.visibilityState === 'hidden') {
      this.leave();
    } else if (this.hidden) {
      this.hidden = false;
      audio.setHidden(false);
      this.module._gyrelle_visibility(1);
    }
  }

  // The page is hidden or going away, and may never run again: the game
  // first (its frame for going into the background pauses and saves),
  // then the copy of its saves to IndexedDB starts, before this returns.
  leave() {
    if (!this.module || !this.live()) return;
    if (!this.hidden) {
      this.hidden = true;
      audio.setHidden(true);
      this.module._gyrelle_visibility(0);
    }
    storage.flush();
  }
}

export const input = new PageInput();
