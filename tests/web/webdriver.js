// A small W3C WebDriver client over node's own fetch, enough to drive
// Debian's WebKitGTK (WebKitWebDriver and its MiniBrowser) through the game,
// and an X server of its own (Xvfb) for the browser's window.

import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

function sleep(ms) {
  return new Promise((ok) => setTimeout(ok, ms));
}

// Debian keeps it beside the WebKitGTK library, under the machine's own triplet.
export function miniBrowser() {
  if (process.env.GYRELLE_MINIBROWSER) return process.env.GYRELLE_MINIBROWSER;
  const found = execFileSync('sh', ['-c', 'ls /usr/lib/*/webkit2gtk-4.*/MiniBrowser 2>/dev/null || true'],
                             { encoding: 'utf8' }).trim().split('\n')[0];
  if (!found) throw new Error('MiniBrowser is not installed (scripts/ensure-deps.sh web-test installs it)');
  return found;
}

// An X display of its own: Xvfb picks a free number and writes it to fd 3.
// `screen` is WIDTHxHEIGHTxDEPTH in device pixels; a window at a scale of
// 2 or 3 needs that many times its own size.
export function startXvfb(screen = '1280x1024x24') {
  return new Promise((ok, fail) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'],
                    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let text = '', errors = '';
    x.stderr.on('data', (d) => { errors += d; });
    x.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok({ display: ':' + text.trim(), pid: x.pid, close: () => x.kill() });
    });
    x.on('error', fail);
    x.on('exit', (code) => fail(new Error(`Xvfb ended (${code}): ${errors.slice(-400)}`)));
  });
}

export class WebDriver {
  constructor(base, driver) {
    this.base = base;
    this.driver = driver;
    this.session = null;
  }

  // Starts `command --port=N` and opens a session with `capabilities`.
  static async start(command, capabilities, env = {}) {
    const port = await freePort();
    let log = '';
    const driver = spawn(command, [`--port=${port}`], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    driver.stdout.on('data', (d) => { log += d; });
    driver.stderr.on('data', (d) => { log += d; });
    const wd = new WebDriver(`http://127.0.0.1:${port}`, driver);
    wd.log = () => log;
    const until = Date.now() + 10000;
    for (;;) {
      try {
        const status = await wd.raw('GET', '/status');
        if (status.ready) break;
      } catch (e) {
        if (Date.now() > until) throw new Error(`${command} did not start: ${e.message}\n${log}`);
      }
      await sleep(100);
    }
    const created = await wd.raw('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    wd.session = created.sessionId;
    wd.capabilities = created.capabilities;
    return wd;
  }

  async raw(method, path, body) {
    const r = await fetch(this.base + path, {
      method,
      headers: body ? { 'content-type': 'application/json; charset=utf-8' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const reply = await r.json();
    if (!r.ok || (reply.value && reply.value.error)) {
      const v = reply.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${v.error} ${v.message || ''}`);
    }
    return reply.value;
  }

  cmd(method, path, body) {
    return this.raw(method, `/session/${this.session}${path}`, body);
  }

  go(url) { return this.cmd('POST', '/url', { url }); }
  back() { return this.cmd('POST', '/back', {}); }
  url() { return this.cmd('GET', '/url'); }
  windowRect(rect) { return this.cmd('POST', '/window/rect', rect); }
  window() { return this.cmd('GET', '/window'); }
  async newTab() { return (await this.cmd('POST', '/window/new', { type: 'tab' })).handle; }
  switchTo(handle) { return this.cmd('POST', '/window', { handle }); }
  closeWindow() { return this.cmd('DELETE', '/window'); }

  // `fn` runs in the page with `args`; a promise it returns is awaited.
  execute(fn, ...args) {
    return this.cmd('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
               Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                 .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e) }));`,
      args,
    }).then((r) => {
      if (r && r.error) throw new Error(r.error);
      return r ? r.ok : null;
    });
  }

  async screenshot() {
    return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
  }

  // A pointer of `type` ('mouse' or 'touch') at viewport point (x, y).
  pointer(type, steps) {
    return this.cmd('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: type }, actions: steps }],
    });
  }

  async close() {
    try {
      if (this.session) await this.raw('DELETE', `/session/${this.session}`);
    } catch {
      /* the browser is gone already */
    }
    this.driver.kill();
  }
}
