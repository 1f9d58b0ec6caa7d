#!/usr/bin/env bash
# Writes the service worker of the web build: the template with the list of
# every file of the site (what it keeps for offline play) and a version made
# from their contents, so each new build replaces the offline copy. The
# MP3 sounds, which only browsers without Vorbis fetch, the app icons,
# which a browser fetches only to install the game, the painting worker,
# which only ?painter=worker starts, and the fonts' licences, which the
# site carries for its readers, are left out of the list: the service
# worker keeps them as they are fetched. The compressed copies of files
# are the host's to serve, not files of their own.
# Usage: web-precache.sh SW_TEMPLATE.js SITE_DIR
set -euo pipefail
template=$1
site=$2
cd "$site"
all=$(find . -type f ! -name 'sw.js' ! -name '.*' ! -name '*.br' ! -name '*.gz' | sed 's|^\./||' | LC_ALL=C sort)
version=$(echo "$all" | xargs sha256sum | sha256sum | cut -c1-16)
list=$(echo "$all" | grep -v -e '\.mp3$' -e '^icons/' -e '^licences/' -e '^js/paint_worker\.js$' | sed 's|.*|  "&",|')
list="[
  \"./\",
$list
]"
/usr/bin/python3 - "$template" "sw.js.tmp" "$version" "$list" <<'PY'
import sys
template, out, version, files = sys.argv[1:5]
text = open(template).read()
text = text.replace("__VERSION__", version).replace("__FILES__", files)
open(out, "w").write(text)
PY
mv sw.js.tmp sw.js
