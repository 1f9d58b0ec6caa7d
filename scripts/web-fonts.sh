#!/usr/bin/env bash
# Makes the web copies of the game's fonts: each face cut down to the
# characters the game can show and compressed as WOFF2, plus fonts.json
# with what the page needs to lay text out as the desktop does (each font
# asset's faces and size, each face's vertical metrics).
# Usage: web-fonts.sh ASSETS_DIR OUT_DIR
set -euo pipefail
assets=$1
out=$2
mkdir -p "$out"
/usr/bin/python3 - "$assets" "$out" <<'PY'
import json, logging, os, sys
from fontTools import subset
from fontTools.ttLib import TTFont

assets, out = sys.argv[1], sys.argv[2]
with open(os.path.join(assets, "fonts.json")) as f:
    fonts = json.load(f)

# Latin with its punctuation for every face; the fallback also keeps the
# symbols a name or a line is likely to hold (arrows, the sun and stars,
# ballot boxes, faces, the suits and notes). Whole blocks of symbols would
# be a quarter of the first visit's fonts; a rarer one is drawn by the
# browser's own fonts, which every phone has for them.
LATIN = "U+0020-007E,U+00A0-00FF,U+0152-0153,U+2010-2027,U+2030-203A,U+20AC,U+2122"
SYMBOLS = LATIN + ",U+2190-2195,U+2600-2606,U+2610-2612,U+263A-263C,U+2640,U+2642,U+2660-266F"

def face_file(ref):
    # A fallback may name another font asset or a file of the assets folder.
    return fonts[ref]["file"] if ref in fonts else ref

def face_stem(rel):
    return os.path.splitext(os.path.basename(rel))[0]

def cmap(rel):
    return set(TTFont(os.path.join(assets, rel)).getBestCmap())

def codepoints(ranges):
    return set(subset.parse_unicodes(ranges))

# Each face once, with every character any font asset needs from it: its
# own text in full, and as a fallback only what the main faces lack.
needs = {}
assets_out = {}
for name, info in fonts.items():
    entry = {"size": info["size"], "faces": [face_stem(info["file"])]}
    needs.setdefault(info["file"], set()).update(codepoints(LATIN))
    if info.get("fallback"):
        rel = face_file(info["fallback"])
        entry["faces"].append(face_stem(rel))
        needs.setdefault(rel, set()).update(codepoints(SYMBOLS) - cmap(info["file"]))
    assets_out[name] = entry

logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops are of no use to browsers
faces = {}
for rel, wanted in sorted(needs.items()):
    stem = face_stem(rel)
    src = os.path.join(assets, rel)
    options = subset.Options()
    options.flavor = "woff2"
    options.hinting = False
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    font = subset.load_font(src, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(wanted))
    sub.subset(font)
    dest = os.path.join(out, stem + ".woff2")
    subset.save_font(font, dest + ".tmp", options)
    os.replace(dest + ".tmp", dest)
    raw = TTFont(src)
    hhea = raw["hhea"]
    faces[stem] = {
        "url": stem + ".woff2",
        "family": "gyrelle " + stem,
        "units_per_em": raw["head"].unitsPerEm,
        "ascender": hhea.ascent,
        "descender": hhea.descent,
        "line_gap": hhea.lineGap,
    }

dest = os.path.join(out, "fonts.json")
with open(dest + ".tmp", "w") as f:
    json.dump({"faces": faces, "fonts": assets_out}, f, indent=1, sort_keys=True)
os.replace(dest + ".tmp", dest)
PY
