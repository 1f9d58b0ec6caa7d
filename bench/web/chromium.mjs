// The Chromium the browser benchmarks drive: Debian's, through the browser
// tests' copy of playwright-core, with what the measurement needs of it.

import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(join(repo, 'tests/web/package.json'))('playwright-core');

// The phone both games are played on.
export const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: process.env.MOBILE === '1',
};

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// A headless Chromium with `graphicsFlags` (by default painting on the CPU,
// as --disable-gpu does), that reaches nothing beyond this machine.
export function launchChromium(graphicsFlags = ['--disable-gpu']) {
  const args = ['--headless', ...graphicsFlags, '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}
