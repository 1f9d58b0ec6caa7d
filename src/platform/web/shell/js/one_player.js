// One page plays at a time. Each page works on its own copy of the saves,
// read at its start, and copies it back whole after every change: a second
// page would write its older copy over what the first one has earned since.
// So a second page asks before it starts, and the first then saves, stops
// and hands over.
'use strict';

(function () {
  const GW = (window.GyrelleWeb = window.GyrelleWeb || {});

  const LOCK = 'gyrelle-play';
  const TAKE_OVER = 'gyrelle-take-over';  // set in sessionStorage across a reload

  class OnePlayer {
    constructor() {
      this.channel = 'BroadcastChannel' in window ? new BroadcastChannel('gyrelle') : null;
      this.release = null;
      this.stopped = false;
    }

    // Resolves once this page may play.
    acquire() {
      if (!navigator.locks || !this.channel) return Promise.resolve();  // cannot tell; play
      return new Promise((resolve) => {
        const hold = () => new Promise((release) => {
          this.release = release;
          resolve();
        });
        if (sessionStorage.getItem(TAKE_OVER)) {
          sessionStorage.removeItem(TAKE_OVER);
          this.channel.postMessage('yield');
          navigator.locks.request(LOCK, hold);
          return;
        }
        navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
          if (lock) return hold();
          this.offer(() => {
            this.channel.postMessage('yield');
            navigator.locks.request(LOCK, hold);
          });
          return undefined;
        });
      });
    }

    // Whether this page may write the saves now.
    mayWrite() {
      return !this.stopped;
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

    // In the page that plays: when another asks, save, stop, hand over.
    listen() {
      if (!this.channel) return;
      this.channel.onmessage = (e) => {
        if (e.data !== 'yield' || this.stopped || !this.release) return;
        this.stopped = true;
        GW.audio.setHidden(true);
        GW.storage.idle().then(() => {
          this.release();
          this.release = null;
          // Playing here again means a fresh start from the saves.
          this.offer(() => {
            sessionStorage.setItem(TAKE_OVER, '1');
            location.reload();
          });
        });
      };
    }
  }

  GW.onePlayer = new OnePlayer();
})();
