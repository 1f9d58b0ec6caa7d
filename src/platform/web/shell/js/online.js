// The online game services' transport in the browser: the module asks for
// a request by number, fetch() does it, and the module takes the answer
// when it next looks (a few times a second and at every frame), so no
// frame ever waits on the network.
'use strict';

(function () {
  const GW = (window.GyrelleWeb = window.GyrelleWeb || {});
  const POLL_MS = 100;

  class Online {
    constructor() {
      this.answers = new Map();  // id -> {status, body}; status 0: no answer
      this.pending = 0;
      this.sent = [];  // method and path of every request, for the tests
      this.timer = null;
    }

    request(id, method, url, body, secret, timeoutMs) {
      const headers = { 'Content-Type': 'application/json' };
      if (secret) headers.Authorization = 'Bearer ' + secret;
      const abort = new AbortController();
      const timeout = setTimeout(() => abort.abort(), Math.max(1, timeoutMs));
      const init = { method, headers, signal: abort.signal, cache: 'no-store', credentials: 'omit' };
      if (method !== 'GET') init.body = body;
      this.pending++;
      this.startPolling();
      this.sent.push(method + ' ' + new URL(url).pathname);
      if (this.sent.length > 1000) this.sent.shift();
      fetch(url, init)
        .then((r) => r.text().then((text) => ({ status: r.status, body: text })))
        .catch((e) => ({ status: 0, body: String(e && e.message ? e.message : e) }))
        .then((answer) => {
          clearTimeout(timeout);
          this.pending--;
          this.answers.set(id, answer);
        });
    }

    // -1 while the request is out; then its status (0: no answer).
    status(id) {
      const a = this.answers.get(id);
      return a ? a.status : -1;
    }

    // The answer's text, handed over once.
    take(id) {
      const a = this.answers.get(id);
      this.answers.delete(id);
      return a ? a.body : '';
    }

    // The module's uploads go on between frames too, and after the game has
    // ended; a game without the online services sends nothing and polls never.
    attach(module) {
      this.module = module;
      if (this.sent.length > 0) this.startPolling();
    }

    // What the game has of the services (sessions waiting, the world's tables); null without them.
    state() {
      return this.module ? JSON.parse(this.module.UTF8ToString(this.module._gyrelle_online_state())) : null;
    }

    startPolling() {
      const module = this.module;
      if (this.timer !== null || !module || !module._gyrelle_online_poll) return;
      this.timer = setInterval(() => {
        // Handed over to another tab: that one sends the outbox now.
        if (GW.onePlayer && GW.onePlayer.stopped) return;
        module._gyrelle_online_poll(performance.now());
      }, POLL_MS);
    }
  }

  GW.online = new Online();
})();
