// The phone game in WebKit, the engine of every iPhone browser: Debian's
// WebKitGTK MiniBrowser driven over W3C WebDriver (WebKitWebDriver), in an
// X server of its own, its window the size of a phone. Under automation
// MiniBrowser keeps the site's data in memory only, so there is no browser
// restart to test here, and a page without Web Locks is the page with them
// taken out before its scripts run.

import { engineSuite } from './engine_suite.js';
import { hooked } from './harness.js';
import { miniBrowser, startXvfb, WebDriver } from './webdriver.js';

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
  // Every command goes to the current window: the game's, but for a second tab's.
  const main = await wd.window();
  let current = main;
  const use = async (handle) => {
    if (current !== handle) await wd.switchTo(handle);
    current = handle;
  };
  let pointer = 'touch';
  const act = async (steps) => {
    await use(main);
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
      await use(main);
      await wd.go(url);
      await wd.execute(() => new Promise((ok) => {
        const wait = () => (window.gyrelle ? window.gyrelle.ready.then(ok) : setTimeout(wait, 50));
        wait();
      }));
    },
    async evaluate(fn, ...args) {
      await use(main);
      return wd.execute(fn, ...args);
    },
    press: (px, py) => act([{ type: 'pointerMove', x: px, y: py, origin: 'viewport', duration: 0 },
                            { type: 'pointerDown', button: 0 }]),
    release: () => act([{ type: 'pointerUp', button: 0 }]),
    back: () => use(main).then(() => wd.back()),
    screenshot: () => use(main).then(() => wd.screenshot()),
    problems: () => wd.log().split('\n').filter((l) => /CONSOLE.*(ERROR|error)|Unhandled Promise/.test(l)),
    async openTab(url) {
      const tab = await wd.newTab();
      await use(tab);
      await wd.go(url);
      return {
        async evaluate(fn, ...args) {
          await use(tab);
          return wd.execute(fn, ...args);
        },
        async close() {
          await use(tab);
          await wd.closeWindow();
          await use(main);
        },
      };
    },
    withoutLocks: (url) => hooked(url, 'no-locks'),
    async close() {
      await wd.close();
      x.close();
    },
  };
});
