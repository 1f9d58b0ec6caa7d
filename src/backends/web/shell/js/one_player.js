// One page plays at a time. Each page works on its own copy of the saves,
// read at its start, and copies it back whole after every change: a second
// page would write its older copy over what the first one has earned since.
// So a second page asks before it starts, and the first then saves, stops
// and hands over. The lock is the browser's Web Locks where there are any,
// else a lease of our own in localStorage; with neither, the page plays
// (it cannot tell).

import { Lease } from './lease.js';
import { audio } from './audio.js';
import { input } from './input.js';
import { storage } from './storage.js';

const LOCK = 'gyrelle-play';
const TAKE_OVER = 'gyrelle-take-over';  // set in sessionStorage across a reload

// Web Locks as the lease's calls: the lock is held until release().
class WebLock {
  constructor() {
    this.letGo = null;
    this.onLost = () => {};
  }

  hold(resolve) {
    return new Promise((letGo) => {
      this.letGo = letGo;
      resolve(true);
    });
  }

  tryTake() {
    return new Promise((resolve) => navigator.locks.request(LOCK, { ifAvailable: true },
                                                            (lock) => (lock ? this.hold(resolve) : resolve(false))));
  }

  take() {
    return new Promise((resolve) => navigator.locks.request(LOCK, () => this.hold(resolve)));
  }

  holds() {
    return this.letGo !== null;
  }

  release() {
    if (this.letGo) this.letGo();
    this.letGo = null;
  }
}

// sessionStorage throws where the browser keeps nothing for the site.
function session(fn) {
  try {
    return fn(sessionStorage);
  } catch {
    return null;
  }
}

class OnePlayer {
  constructor() {
    this.channel = 'BroadcastChannel' in window ? new BroadcastChannel('gyrelle') : null;
    this.lock = null;
    this.stopped = false;
  }

  makeLock() {
    if (!this.channel) return null;
    if (navigator.locks) return new WebLock();
    if (Lease.usable()) return new Lease();
    return null;
  }

  // Resolves once this page may play.
  acquire() {
    this.lock = this.makeLock();
    const lock = this.lock;
    if (!lock) return Promise.resolve();  // cannot tell; play
    lock.onLost = () => this.lost();
    if (lock instanceof Lease) this.letGoOnLeaving(lock);
    const takeOver = () => {
      this.channel.postMessage('yield');
      return lock.take();
    };
    if (session((s) => s.getItem(TAKE_OVER))) {
      session((s) => s.removeItem(TAKE_OVER));
      return takeOver();
    }
    return lock.tryTake().then((mine) => mine || new Promise((resolve) => this.offer(() => takeOver().then(resolve))));
  }

  // A lease outlives the page unless let go: the game's progress goes to
  // the saves first. A page back from the browser's cache plays on only
  // if nobody took the lease meanwhile.
  letGoOnLeaving(lease) {
    let held = false;
    window.addEventListener('pagehide', () => {
      held = lease.holds();
      if (!held) return;
      input.leave();
      lease.release();
    });
    window.addEventListener('pageshow', (e) => {
      if (!e.persisted || !held || this.stopped) return;
      lease.tryTake().then((mine) => mine || this.lost());
    });
  }

  // Whether this page may write the saves now.
  mayWrite() {
    return !this.stopped && (!this.lock || this.lock.holds());
  }

  offer(takeOver) {
    const box = document.getElementById('elsewhere');
    document.getElementById('loading').hidden = true;
    box.hidden = false;
    document.getElementById('play-here').onclick = (e) => {
      e.preventDefault();
      box.hidden = true;
      document.getElementById('loading').hidden = false;
      takeOver();
    };
  }

  // Playing here again means a fresh start from the saves.
  offerAgain() {
    this.offer(() => {
      session((s) => s.setItem(TAKE_OVER, '1'));
      location.reload();
    });
  }

  stop() {
    this.stopped = true;
    audio.setHidden(true);
  }

  // Another page holds the lock now (this one was silent too long): this
  // one never writes again, whatever it holds.
  lost() {
    if (this.stopped) return;
    storage.freeze();
    this.stop();
    this.offerAgain();
  }

  // In the page that plays: when another asks, save, stop, hand over.
  listen() {
    if (!this.channel) return;
    this.channel.onmessage = (e) => {
      if (e.data !== 'yield' || this.stopped || !this.lock || !this.lock.holds()) return;
      input.leave();  // the game saves its progress as when the page is hidden
      this.stop();
      storage.idle().then(() => {
        this.lock.release();
        this.offerAgain();
      });
    };
  }
}

export const onePlayer = new OnePlayer();
