// What the game asks of the page itself: opening web pages, the phone's
// back key in an installed app, and ending.
'use strict';

(function () {
  const GW = (window.GyrelleWeb = window.GyrelleWeb || {});

  class Page {
    constructor() {
      this.module = null;
      this.ended = false;
      this.trapping = false;
      this.opened = [];  // every address asked for, for the tests
    }

    attach(module) {
      this.module = module;
      this.trapBackKey();
    }

    // Share and store links open beside the game, as the phone opens them in
    // its browser; the game keeps running. A browser may block the window
    // when the tap was too long ago: then a link is offered to tap.
    openUrl(url, target) {
      this.opened.push({ url, target });
      let w = null;
      try {
        w = window.open(url, '_blank');
      } catch (e) {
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
      } catch (e) {
        /* shown whole */
      }
      a.textContent = 'Open ' + host;
      a.onclick = () => { box.hidden = true; };
      box.hidden = false;
      setTimeout(() => { box.hidden = true; }, 8000);
    }

    // Installed on a phone, the back key would close the app at once; the
    // game wants it as its own Back (pause, home, quit from the menu).
    trapBackKey() {
      const standalone = window.matchMedia && (matchMedia('(display-mode: standalone)').matches ||
                                               matchMedia('(display-mode: fullscreen)').matches);
      if (!standalone || !history.pushState) return;
      this.trapping = true;
      history.pushState({ gyrelle: 'back' }, '');
      window.addEventListener('popstate', () => {
        if (!this.trapping) return;
        const m = this.module;
        m.ccall('gyrelle_key', 'number', ['number', 'string', 'string', 'number'], [1, 'GoBack', '', 0]);
        m.ccall('gyrelle_key', 'number', ['number', 'string', 'string', 'number'], [0, 'GoBack', '', 0]);
        history.pushState({ gyrelle: 'back' }, '');
      });
    }

    // The game quit (Back in the menu). A page cannot close its own tab, so
    // an installed app goes back past the game and a tab says goodbye.
    exit() {
      if (this.ended) return;
      this.ended = true;
      GW.audio.setHidden(true);
      GW.storage.flush();
      if (this.trapping) {
        this.trapping = false;
        history.go(-2);
      }
      try {
        window.close();
      } catch (e) {
        /* not ours to close */
      }
      document.getElementById('ended').hidden = false;
    }
  }

  GW.page = new Page();
})();
