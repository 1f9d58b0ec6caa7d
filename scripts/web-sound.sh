#!/usr/bin/env bash
# Compresses one game sound for the web build: WAV in, Ogg Vorbis out.
# Vorbis keeps the exact sample count, so the loops stay seamless.
# Usage: web-sound.sh IN.wav OUT.ogg
set -euo pipefail
in=$1
out=$2
mkdir -p "$(dirname "$out")"
# Quality 3 (about 80 kbit/s for our mono sounds) is transparent for these
# synthesised sounds at a tenth of the WAV size.
oggenc --quiet --quality 3 --output "$out.tmp" "$in"
mv "$out.tmp" "$out"
