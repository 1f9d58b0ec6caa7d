// What the game asks of the page itself: opening web pages, the browser's
// back on a phone and in an installed app, and ending.

import { audio } from './audio.js';
import { onePlayer } from './one_player.js';
import { storage } from './storage.js';

class Page {
  constructor() {
    this.module = null;
    this.ended = false;
    this.trapping = false;
    this.armed = false;  // our own history entry is the current one
    this.touched = false;  // the player has touched the page (or pressed a key)
    this.opened = [];  // every address asked for, for the tests
    this.refused = [];  // addresses that are not web pages, never opened
  }

  attach(module, os) {
    this.module = module;
    const standalone = window.matchMedia && (matchMedia('(display-mode: standalone)').matches ||
                                             matchMedia('(display-mode: fullscreen)').matches);
    if (os === 'android' || standalone) this.trapBackKey();
  }

  // Only http: and https: addresses, as the desktop opens them.
  static isWebAddress(url) {
    try {
      const u = new URL(url);
      return (u.protocol === 'http:' || u.protocol === 'https:') && u.host !== '';
    } catch {
      return false;
    }
  }

  // Share and store links open beside the game, as the phone opens them in
  // its browser; the game keeps running. A browser may block the window
  // when the tap was too long ago: then a link is offered to tap.
  openUrl(url, target) {
    if (!Page.isWebAddress(url)) {
      this.refused.push(url);
      console.warn('gyrelle: not opening ' + url + ': not a web address');
      return;
    }
    this.opened.push({ url, target });
    let w = null;
    try {
      w = window.open(url, '_blank');
    } catch {
      w = null;
    }
    if (w) {
      w.opener = null;
      return;
    }
    const box = document.getElementById('link');
    const a = document.getElementById('link-anchor');
    a.href = url;
    let host = url;
    try {
      host = new URL(url).host;
    } catch {
      /* shown whole */
    }
    a.textContent = 'Open ' + host;
    a.onclick = () => { box.hidden = true; };
    box.hidden = false;
    setTimeout(() => { box.hidden = true; }, 8000);
  }

  // On a phone (and in an installed app) the browser's back, a gesture or a
  // key, would leave the page at once; the game wants it as its own Back
  // (pause, home, quit from the menu). An entry of our own stays on top of
  // the page's: going back from it is the game's Back, and once the game
  // has had its frame the entry goes back on, unless the game has quit.
  // Browsers pass over entries that a page adds before the player has
  // touched it, so ours goes on only from the first touch or key on.
  trapBackKey() {
    if (!history.pushState) return;
    this.trapping = true;
    this.armed = !!(history.state && history.state.gyrelle === 'back');  // kept across a reload
    for (const type of ['pointerup', 'touchend', 'keydown', 'click'])
      window.addEventListener(type, () => {
        this.touched = true;
        this.afterFrame();
      }, true);
    window.addEventListener('popstate', () => {
      if (!this.trapping || this.ended) return;
      this.armed = !!(history.state && history.state.gyrelle === 'back');
      if (this.armed) return;  // forward again onto our own entry
      this.pressBack();
    });
  }

  arm() {
    if (this.armed || this.ended) return;
    history.pushState({ gyrelle: 'back' }, '');
    this.armed = true;
  }

  pressBack() {
    if (onePlayer.stopped) return;
    const m = this.module;
    m.ccall('gyrelle_key', 'number', ['number', 'string', 'string', 'number'], [1, 'GoBack', '', 0]);
    m.ccall('gyrelle_key', 'number', ['number', 'string', 'string', 'number'], [0, 'GoBack', '', 0]);
  }

  // After every frame: the game has taken the Back by now.
  afterFrame() {
    const touched = navigator.userActivation ? navigator.userActivation.hasBeenActive : this.touched;
    if (this.trapping && touched) this.arm();
  }

  // The game quit (Back in the menu). A page cannot close its own tab, so
  // an installed app goes back past the game and a tab says goodbye.
  exit() {
    if (this.ended) return;
    this.ended = true;
    audio.setHidden(true);
    storage.flush();
    if (this.trapping) {
      // The browser leaves the page: past our own entry if it is on, then the page's.
      this.trapping = false;
      if (this.armed) history.go(-2);
      else history.back();
    }
    try {
      window.close();
    } catch {
      /* not ours to close */
    }
    this.keepQuery();
    document.getElementById('ended').hidden = false;
  }

  // The page's links back to the game open the same page again, with its
  // ?os=, its services and the rest, however they are followed (a tap,
  // a new tab, before the page's scripts have caught the tap).
  keepQuery() {
    for (const a of document.querySelectorAll('a[data-to-game]')) a.href = location.pathname + location.search;
  }
}

export const page = new Page();
page.keepQuery();
