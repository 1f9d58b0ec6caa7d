#!/usr/bin/env bash
# Renders the app icons of the web build from one SVG: the sizes the web
# app manifest and the home screens of phones ask for.
# Usage: web-icons.sh ICON.svg OUT_DIR
set -euo pipefail
svg=$1
out=$2
mkdir -p "$out"
for size in 192 512; do
  rsvg-convert --width "$size" --height "$size" --output "$out/icon-$size.png" "$svg"
done
rsvg-convert --width 180 --height 180 --output "$out/apple-touch-icon.png" "$svg"
cp "$svg" "$out/icon.svg"
