#!/usr/bin/env bash
# Compresses one game sound for the web build: WAV in, Ogg Vorbis and MP3
# out. Browsers that decode Vorbis get the Ogg file (it keeps the exact
# sample count, so loops stay seamless); the MP3 is for those that do not,
# such as older iPhones. Music (anything longer than MUSIC_SECONDS) goes
# at half the sample rate and a lower quality: it is most of the download,
# and the game's synthesised music loses nothing audible above 11 kHz.
# Every sound is made mono; every MP3 is at 44.1 kHz (the page's loop
# points count on it: see MP3_RATE in js/audio.js).
# Usage: web-sound.sh IN.wav OUT.ogg OUT.mp3
set -euo pipefail
in=$1
ogg=$2
mp3=$3
MUSIC_SECONDS=10
mkdir -p "$(dirname "$ogg")" "$(dirname "$mp3")"
seconds=$(/usr/bin/python3 -c 'import sys, wave
w = wave.open(sys.argv[1])
print(w.getnframes() / w.getframerate())' "$in")
if /usr/bin/python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)' "$seconds" "$MUSIC_SECONDS"; then
  vorbis=(--quality -1 --resample 22050)
  lame_rate=(-b 48)
else
  # Quality 3 (about 80 kbit/s) is transparent for the short effects.
  vorbis=(--quality 3)
  lame_rate=(-b 64)
fi
oggenc --quiet "${vorbis[@]}" --downmix --output "$ogg.tmp" "$in" 2>/dev/null \
  || oggenc --quiet "${vorbis[@]}" --output "$ogg.tmp" "$in"  # --downmix refuses mono input
mv "$ogg.tmp" "$ogg"
lame --quiet -m m --resample 44.1 "${lame_rate[@]}" "$in" "$mp3.tmp"
mv "$mp3.tmp" "$mp3"
