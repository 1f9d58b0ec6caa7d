#!/usr/bin/env bash
# Bundles every sprite frame of the manifest into one JSON file, file name
# -> SVG text, so the page fetches the art in one request.
# Usage: web-art.sh ASSETS_DIR OUT.json
set -euo pipefail
assets=$1
out=$2
mkdir -p "$(dirname "$out")"
/usr/bin/python3 - "$assets" "$out" <<'PY'
import json, os, re, sys
assets, out = sys.argv[1], sys.argv[2]
with open(os.path.join(assets, "sprites.json")) as f:
    manifest = json.load(f)
bundle = {}
for sprite in manifest.values():
    for frame in sprite["frames"]:
        with open(os.path.join(assets, frame)) as f:
            svg = f.read()
        # Whitespace between tags means nothing to these drawings.
        bundle[frame] = re.sub(r">\s+<", "><", svg).strip()
with open(out + ".tmp", "w") as f:
    json.dump(bundle, f, separators=(",", ":"), sort_keys=True)
os.replace(out + ".tmp", out)
PY
