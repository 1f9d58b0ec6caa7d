#!/usr/bin/env bash
# Minifies the page's scripts in place, with esbuild: a third of what they
# weigh as served, well commented as they are. Each stays a classic script
# of its own (no bundling), so the page and the painting worker load them
# as before.
# Usage: web-minify.sh FILE.js...
set -euo pipefail
for file in "$@"; do
  esbuild --minify --log-level=warning "$file" --outfile="$file.min"
  mv "$file.min" "$file"
done
