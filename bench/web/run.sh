#!/usr/bin/env bash
# Builds the site and measures it beside a peer game in headless Chromium
# and in WebKit (see side_by_side.mjs and webkit.mjs). playwright-core comes from the browser
# tests' own npm install.
# Usage: bench/web/run.sh BUILD_DIR PEER_SITE
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/web}
peer=${2:-}
if [ -z "$peer" ] || [ ! -f "$peer/index.html" ]; then
  echo "bench-web: no peer game to measure beside (PEER=${peer:-unset}); give PEER=DIR, a folder with its index.html" >&2
  exit 2
fi
scripts/ensure-deps.sh web-test
scripts/web-build.sh "$build"
if [ ! -d tests/web/node_modules/playwright-core ] || [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
fi
node bench/web/side_by_side.mjs "$build/site" "$peer" "$build/bench"
