// The phone game in Gecko: Debian's Firefox ESR driven over WebDriver BiDi
// by puppeteer-core, in a phone-sized viewport at 3x pixels. The host name
// gyrelle.test is the test server too, over plain http: a page with no
// secure context, so no Web Locks.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { engineSuite } from './engine_suite.js';

const FIREFOX = process.env.GYRELLE_FIREFOX || '/usr/bin/firefox-esr';
const INSECURE_HOST = 'gyrelle.test';

engineSuite('Firefox', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'gyrelle-firefox-'));
  const problems = [];
  let browser, page;
  let touching = false;

  async function start() {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile,
      extraPrefsFirefox: {
        'media.autoplay.default': 0, 'dom.disable_open_during_load': false,
        'network.dns.localDomains': INSECURE_HOST, 'dom.security.https_first': false,
        'dom.security.https_first_schemeless': false,
      },
    });
    page = (await browser.pages())[0] || (await browser.newPage());
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  }
  async function open(url) {
    await page.goto(url);
    await page.waitForFunction(() => window.gyrelle !== undefined, { timeout: 15000 });
    await page.evaluate(() => window.gyrelle.ready);
  }

  await start();
  return {
    open,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async press(x, y) {
      await page.touchscreen.touchStart(x, y);
      touching = true;
    },
    async release() {
      if (touching) await page.touchscreen.touchEnd();
      touching = false;
    },
    back: () => page.goBack(),
    screenshot: () => page.screenshot(),
    problems: () => problems.slice(),
    async openTab(url) {
      const tab = await browser.newPage();
      await tab.goto(url);
      return { evaluate: (fn, ...args) => tab.evaluate(fn, ...args), close: () => tab.close() };
    },
    withoutLocks(url) {
      const u = new URL(url);
      u.hostname = INSECURE_HOST;
      return u.href;
    },
    async restart(url) {
      await browser.close();
      await start();
      await open(url);
    },
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
});
