// The one-player lock where the browser has no Web Locks (a page served
// over plain http from a host other than localhost is no secure context,
// and has none): a lease in localStorage naming the page that holds it and
// when that page last said it was there. The holder renews it every second;
// another page takes it only once it is free or its holder has been silent
// too long (a tab closed without letting go), and a holder that finds
// another page's name on it has lost it, and must stop.

const KEY = 'gyrelle-play-lease';
const RENEW_MS = 1000;
const EXPIRES_MS = 4000;  // a few renewals missed: a busy holder is not dropped at once
const SETTLE_MS = 80;  // two pages may write their names at once: the later one stands once both are seen
const POLL_MS = 250;  // besides the storage event, which a browser may deliver late

export class Lease {
  constructor() {
    this.id = Math.random().toString(36).slice(2) + '-' + Date.now().toString(36);
    this.timer = null;  // renewing while held
    this.onLost = () => {};
  }

  // Whether the page may keep anything in localStorage (not in some private modes).
  static usable() {
    try {
      localStorage.setItem(KEY + '-probe', '1');
      localStorage.removeItem(KEY + '-probe');
      return true;
    } catch {
      return false;
    }
  }

  read() {
    try {
      const lease = JSON.parse(localStorage.getItem(KEY));
      return lease && typeof lease.owner === 'string' && typeof lease.at === 'number' ? lease : null;
    } catch {
      return null;
    }
  }

  write() {
    try {
      localStorage.setItem(KEY, JSON.stringify({ owner: this.id, at: Date.now() }));
    } catch {
      /* the next read says whose it is */
    }
  }

  // Nobody's, ours, or its holder has gone quiet.
  free() {
    const lease = this.read();
    if (!lease || lease.owner === this.id) return true;
    const age = Date.now() - lease.at;
    return age > EXPIRES_MS || age < -EXPIRES_MS;  // a clock set back leaves no lease standing for ever
  }

  // Resolves to whether this page now holds the lease, waiting for nobody.
  tryTake() {
    if (!this.free()) return Promise.resolve(false);
    this.write();
    return new Promise((resolve) => setTimeout(() => {
      const lease = this.read();
      const mine = !!lease && lease.owner === this.id;
      if (mine) this.hold();
      resolve(mine);
    }, SETTLE_MS));
  }

  // Resolves once this page holds the lease: when its holder lets go, or is silent too long.
  take() {
    return new Promise((resolve) => {
      let trying = false;
      let poll = null;
      const attempt = () => {
        if (trying) return;
        trying = true;
        this.tryTake().then((mine) => {
          trying = false;
          if (!mine || poll === null) return;
          clearInterval(poll);
          poll = null;
          window.removeEventListener('storage', changed);
          resolve();
        });
      };
      const changed = (e) => {
        if (e.key === KEY || e.key === null) attempt();
      };
      poll = setInterval(attempt, POLL_MS);
      window.addEventListener('storage', changed);
      attempt();
    });
  }

  hold() {
    clearInterval(this.timer);
    this.timer = setInterval(() => this.holds(), RENEW_MS);
  }

  // True, and renewed, while this page holds it; once another page's name
  // is on it, false from then on, and onLost is told once.
  holds() {
    if (this.timer === null) return false;
    const lease = this.read();
    if (lease && lease.owner !== this.id) {
      this.stopRenewing();
      this.onLost();
      return false;
    }
    this.write();
    return true;
  }

  release() {
    if (this.timer === null) return;
    this.stopRenewing();
    const lease = this.read();
    try {
      if (lease && lease.owner === this.id) localStorage.removeItem(KEY);
    } catch {
      /* it runs out by itself */
    }
  }

  stopRenewing() {
    clearInterval(this.timer);
    this.timer = null;
  }
}

