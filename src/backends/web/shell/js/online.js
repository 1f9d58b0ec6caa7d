// The online game services' transport in the browser: the module asks for
// a request by number, fetch() does it, and the module takes the answer
// when it next looks (a few times a second and at every frame), so no
// frame ever waits on the network.

import { onePlayer } from './one_player.js';
import { storage } from './storage.js';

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
    this.listenForScrolling();
  }

  // The world's leaderboard list scrolls by the wheel and the arrow and
  // page keys too; none of them is a key of the game's own but Up.
  listenForScrolling() {
    const rows = { ArrowUp: -1, ArrowDown: 1, PageUp: -10, PageDown: 10, Home: -1000, End: 1000 };
    window.addEventListener('wheel', (e) => {
      if (this.module && this.module._gyrelle_scroll && !e.ctrlKey)
        this.module._gyrelle_scroll(e.deltaMode === 0 ? e.deltaY / 28 : e.deltaY);
    }, { passive: true });
    window.addEventListener('keydown', (e) => {
      if (this.module && this.module._gyrelle_scroll && rows[e.key] && !this.field) this.module._gyrelle_scroll(rows[e.key]);
    });
  }

  // While the game's name field is open the page shows a text field over
  // it, which brings up a phone's keyboard; what is typed goes to the game
  // as it is typed. Enter and Escape still reach the game (to save or to
  // cancel), every other key stays with the field.
  syncTextField() {
    const module = this.module;
    if (!module || !module._gyrelle_text_field) return;
    const wanted = module.UTF8ToString(module._gyrelle_text_field());
    if (!wanted) {
      if (this.field) {
        this.field.remove();
        this.field = null;
      }
      return;
    }
    const { text, box } = JSON.parse(wanted);
    if (this.field) return this.placeField(box);
    const field = document.createElement('input');
    field.id = 'gyrelle-name';
    field.type = 'text';
    field.autocomplete = 'nickname';
    field.enterKeyHint = 'done';
    field.maxLength = 48;  // the game keeps at most 24 characters; emoji take two units here
    field.value = text;
    field.setAttribute('aria-label', 'Your name');
    // Over the game's own field, looking like it.
    Object.assign(field.style, {
      position: 'fixed', boxSizing: 'border-box', margin: 0, padding: '0 0.6em', border: 'none',
      borderBottom: '2px solid #ffc840', borderRadius: 0, background: '#0e1020', color: '#eceef6',
      fontFamily: 'sans-serif', fontWeight: 'bold', zIndex: 10, outline: 'none',
    });
    const send = () => module.ccall('gyrelle_text', null, ['string'], [field.value]);
    field.addEventListener('input', send);
    const keep = (e) => {
      if (e.key === 'Enter') send();  // what it holds, before the game saves it
      if (e.key !== 'Enter' && e.key !== 'Escape') e.stopPropagation();
    };
    field.addEventListener('keydown', keep);
    field.addEventListener('keyup', keep);
    document.body.appendChild(field);
    this.field = field;
    this.placeField(box);
    field.focus();
    field.select();
  }

  // Follows the canvas, which moves with the page's size.
  placeField(box) {
    const r = document.getElementById('game').getBoundingClientRect();
    const [x1, y1, x2, y2] = box;
    Object.assign(this.field.style, {
      left: r.left + x1 * r.width + 'px', top: r.top + y1 * r.height + 'px',
      width: (x2 - x1) * r.width + 'px', height: (y2 - y1) * r.height + 'px',
      fontSize: 0.45 * (y2 - y1) * r.height + 'px',
    });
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
      if (onePlayer && onePlayer.stopped) return;
      module._gyrelle_online_poll(performance.now());
      storage.check();  // the outbox changes between frames too, and while the page is hidden
      this.syncTextField();
    }, POLL_MS);
  }
}

export const online = new Online();
