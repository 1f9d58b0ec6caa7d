#!/usr/bin/env bash
# Builds the browser version into one folder any static web server can
# serve (build/web/site by default). Installs the Debian packages it needs
# when run as root; otherwise prints the one command to run.
# Usage: web-build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/web}

scripts/ensure-deps.sh web

# Debian's Emscripten finds its own JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
# Emscripten keeps its compiled system libraries in a cache. When Debian's
# is not ours to write, a writable copy made of links to its files goes into
# the build folder, so the prebuilt libraries still serve.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE=$PWD/$build/emscripten-cache
  if [ ! -d "$EM_CACHE" ]; then
    mkdir -p "$build"
    cp -rs /usr/share/emscripten/cache "$EM_CACHE"
    rm -f "$EM_CACHE/cache.lock"
  fi
fi

# Optimised for speed (see cmake/web.cmake): the frame's script is a phone's
# main thread's time, and the download stays well under a megabyte.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target gyrelle_site
echo "web: $build/site ($(du -sh --apparent-size "$build/site" | cut -f1))"
