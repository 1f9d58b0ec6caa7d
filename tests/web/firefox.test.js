// The phone game in Gecko: Debian's Firefox ESR driven over WebDriver BiDi
// by puppeteer-core, in a phone-sized viewport at 3x pixels.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { engineSuite } from './engine_suite.js';

const FIREFOX = process.env.GYRELLE_FIREFOX || '/usr/bin/firefox-esr';

engineSuite('Firefox', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'gyrelle-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'dom.disable_open_during_load': false },
  });
  const page = (await browser.pages())[0] || (await browser.newPage());
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  let touching = false;
  return {
    async open(url) {
      await page.goto(url);
      await page.waitForFunction(() => window.gyrelle !== undefined, { timeout: 15000 });
      await page.evaluate(() => window.gyrelle.ready);
    },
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
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
});
