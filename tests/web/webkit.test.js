// The phone game in WebKit, the engine of every iPhone browser: Debian's
// WebKitGTK MiniBrowser driven over W3C WebDriver (WebKitWebDriver), in an
// X server of its own, its window the size of a phone.

import { execFileSync } from 'node:child_process';
import { engineSuite } from './engine_suite.js';
import { startXvfb, WebDriver } from './webdriver.js';

// Debian keeps it beside the WebKitGTK library, under the machine's own triplet.
function miniBrowser() {
  if (process.env.GYRELLE_MINIBROWSER) return process.env.GYRELLE_MINIBROWSER;
  const found = execFileSync('sh', ['-c', 'ls /usr/lib/*/webkit2gtk-4.*/MiniBrowser 2>/dev/null || true'],
                             { encoding: 'utf8' }).trim().split('\n')[0];
  if (!found) throw new Error('MiniBrowser is not installed (scripts/ensure-deps.sh web-test installs it)');
  return found;
}

engineSuite('WebKit', async () => {
  const x = await startXvfb();
  const wd = await WebDriver.start('WebKitWebDriver', {
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': {
      binary: miniBrowser(),
      args: ['--automation', '--enable-write-console-messages-to-stdout=true'],
    },
  }, { DISPLAY: x.display, GDK_SCALE: '2' });  // a phone's pixel density
  await wd.windowRect({ width: 400, height: 860 });
  let pointer = 'touch';
  const act = async (steps) => {
    try {
      await wd.pointer(pointer, steps);
    } catch (e) {
      if (pointer !== 'touch') throw e;
      pointer = 'mouse';  // a desktop WebKit has no touch screen to drive
      await wd.pointer(pointer, steps);
    }
  };
  return {
    async open(url) {
      await wd.go(url);
      await wd.execute(() => new Promise((ok) => {
        const wait = () => (window.gyrelle ? window.gyrelle.ready.then(ok) : setTimeout(wait, 50));
        wait();
      }));
    },
    evaluate: (fn, ...args) => wd.execute(fn, ...args),
    press: (px, py) => act([{ type: 'pointerMove', x: px, y: py, origin: 'viewport', duration: 0 },
                            { type: 'pointerDown', button: 0 }]),
    release: () => act([{ type: 'pointerUp', button: 0 }]),
    back: () => wd.back(),
    screenshot: () => wd.screenshot(),
    problems: () => wd.log().split('\n').filter((l) => /CONSOLE.*(ERROR|error)|Unhandled Promise/.test(l)),
    async close() {
      await wd.close();
      x.close();
    },
  };
});
