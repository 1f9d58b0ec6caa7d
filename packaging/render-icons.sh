#!/usr/bin/env bash
# Renders the icon's PNG sizes from icons/game.gyrelle.Gyrelle.svg into the
# hicolor layout the install copies as it is. Run it after editing the SVG and
# commit the PNGs with it, so a build never needs librsvg.
set -euo pipefail
cd "$(dirname "$0")/icons"
command -v rsvg-convert > /dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" game.gyrelle.Gyrelle.svg -o "hicolor/${size}x${size}/apps/game.gyrelle.Gyrelle.png"
done
echo "rendered $(find hicolor -name '*.png' | wc -l) icon sizes into $(pwd)/hicolor"
