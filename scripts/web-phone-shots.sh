#!/usr/bin/env bash
# Copies the browser tests' phone screenshots, one from each engine and a
# turned tablet's, into docs/screenshots/ for the README, shrunk to 270
# pixels wide, the tablet's to 480 (rsvg-convert scales the PNG inside a
# wrapping SVG). Run scripts/web-test.sh first.
# Usage: web-phone-shots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-build/web}/screenshots
width=270

shrink() {  # FROM TO [WIDTH]
  local size w h
  size=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  read -r a b c d e f g i <<< "$size"
  w=$(( (a << 24) | (b << 16) | (c << 8) | d ))
  h=$(( (e << 24) | (f << 16) | (g << 8) | i ))
  printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="%d" height="%d"><image width="%d" height="%d" xlink:href="data:image/png;base64,%s"/></svg>' \
    "$w" "$h" "$w" "$h" "$(base64 -w0 "$1")" | rsvg-convert -w "${3:-$width}" -o "$2"
  echo "$2: $(stat -c %s "$2") bytes"
}

shrink "$shots/phone-390x844-3x.png" docs/screenshots/phone-chromium.png
shrink "$shots/engine-webkit-paused.png" docs/screenshots/phone-webkit.png
shrink "$shots/engine-firefox-results.png" docs/screenshots/phone-firefox.png
shrink "$shots/phone-tablet-turned-1024x768-2x.png" docs/screenshots/phone-tablet-turned.png 480
