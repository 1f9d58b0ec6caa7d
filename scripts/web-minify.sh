#!/usr/bin/env bash
# Minifies the page's scripts in place, with esbuild: a third of what they
# weigh as served, well commented as they are. Each file stays itself (no
# bundling): the page's modules keep their imports and exports, so the page
# and the painting worker share them, and the module's glue stays the
# classic script it is.
# Usage: web-minify.sh FILE.js...
set -euo pipefail
for file in "$@"; do
  esbuild --minify --log-level=warning "$file" --outfile="$file.min"
  mv "$file.min" "$file"
done
