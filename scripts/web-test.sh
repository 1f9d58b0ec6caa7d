#!/usr/bin/env bash
# The web build's tests: ESLint over the page's scripts, the tests and the
# benchmarks; the backend's unit tests, the painter's cache of drawn
# canvases and the page's list of its modules under node; the kept
# recordings replayed by the browser's build of the game under node, which
# must give the desktop's state hashes frame for frame; then the end-to-end
# tests in Debian's Chromium driven by playwright-core, on the desktop and in
# phone and tablet emulation; and the phone game in WebKit (WebKitGTK's
# MiniBrowser over WebDriver, under Xvfb) and in Firefox ESR (WebDriver BiDi,
# puppeteer-core). The npm drivers are installed into tests/web/node_modules
# on first use. Screenshots of every step land in BUILD_DIR/screenshots.
# The online suite plays against a gyrelle-server from the desktop build
# (DESKTOP_DIR, build/debug by default), built here when that build exists
# and skipped, saying so, when it does not.
# Usage: web-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/web}

scripts/ensure-deps.sh web-test
scripts/web-build.sh "$build"
export NODE_PATH=/usr/share/nodejs
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target gyrelle_web_tests gyrelle_headless
node "$build/gyrelle_web_tests.js" --gtest_brief=1
node --test tests/web/pixel_cache.test.js tests/web/modules.test.js
GYRELLE_WEB_HEADLESS=$PWD/$build/gyrelle_headless.js node --test tests/web/replays.test.js

if [ ! -d tests/web/node_modules/playwright-core ] || [ ! -d tests/web/node_modules/puppeteer-core ] ||
   [ ! -d tests/web/node_modules/eslint ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
fi
# The page's scripts, the tests' and the benchmarks' pass ESLint (tests/web/eslint.config.js).
tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.js \
  'src/backends/web/shell/**/*.js' 'tests/web/*.js' 'bench/web/*.mjs'
export GYRELLE_WEB_SITE=$PWD/$build/site GYRELLE_WEB_SHOTS=$PWD/$build/screenshots
export GYRELLE_WEB_HEADLESS=$PWD/$build/gyrelle_headless.js
desktop=${DESKTOP_DIR:-build/debug}
if [ -f "$desktop/CMakeCache.txt" ]; then
  cmake --build "$desktop" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target gyrelle-server
  export GYRELLE_SERVER_BINARY=$PWD/$desktop/gyrelle-server
else
  echo "web-test: no desktop build in $desktop, so no gyrelle-server: the online suite is skipped (make build makes one)"
fi
# One browser suite at a time: they time the game's frames.
for suite in game renderer phone saves online webkit firefox; do
  node --test "tests/web/$suite.test.js"
done
