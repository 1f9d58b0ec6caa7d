#!/usr/bin/env python3
"""Writes every sprite SVG of the game and assets/sprites.json.

Run `python3 tools/art/make_sprites.py` to regenerate them; check with tools/render_sprites.sh.
Only SVG features that both librsvg and SDL2_image's nanosvg draw are used:
paths, circles, ellipses, rects, polygons, polylines, lines, groups with
transforms, opacity, linear gradients. No text, no <use>, no clip or filter:
words are stroked letter skeletons, or a font's outlines turned into paths
(the studio logo's maker name, read from assets/config.json).
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import truetype  # noqa: E402

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
SPR = os.path.join(ROOT, "sprites")

# ---------------------------------------------------------------- palette
INK = "#1b1d33"          # outlines, dark details
SLATE = "#30345a"        # neutral badge face
SLATE_LIP = "#1c1f38"
OFF = "#6d7190"          # switched-off badge face
OFF_LIP = "#4a4d66"
ORANGE = "#ff8a1f"
ORANGE_LIP = "#cc5e08"
GOLD = "#ffc23a"
GOLD_DARK = "#c98a12"
RED = "#e8404a"
RED_LIP = "#a8202b"
FB = "#3b5bab"
FB_LIP = "#263d7a"
TW = "#1d9bf0"
TW_LIP = "#0b6fb3"
P2 = "#ff7a1a"           # player two accent
P2_DARK = "#b84a00"
P2_RED = "#e23b3b"

MODES = {
    "bird": {"main": "#3c5fc8", "dark": "#233c8c", "light": "#8aa5f0", "pale": "#dfe6fb"},
    "plane": {"main": "#5a9000", "dark": "#365800", "light": "#93cc2a", "pale": "#e6f3cf"},
    "zigzag": {"main": "#d271d2", "dark": "#8e3a8e", "light": "#eaa8ea", "pale": "#f8e3f8"},
}
WRECK = {
    "bird": {"main": "#56618f", "dark": "#2e3557", "light": "#8d95b8"},
    "plane": {"main": "#5b6a3a", "dark": "#323b1c", "light": "#879468"},
    "zigzag": {"main": "#a06a9f", "dark": "#5d3a5c", "light": "#c59ac4"},
}

GEM = {"light": "#aaf3ff", "main": "#35d0ee", "mid": "#1ea9cf", "deep": "#137ea6", "edge": "#0a4a66"}

manifest = {}


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            + "\n".join("  " + line for line in body.strip("\n").split("\n")) + "\n</svg>\n")


def write(name, w, h, bodies, origin, collision=None):
    """bodies: one SVG body per frame."""
    frames = []
    for i, body in enumerate(bodies):
        fname = f"{name}.svg" if len(bodies) == 1 else f"{name}_{i}.svg"
        with open(os.path.join(SPR, fname), "w") as f:
            f.write(svg(w, h, body))
        frames.append("sprites/" + fname)
    entry = {"size": [w, h], "origin": list(origin), "frames": frames}
    if collision is not None:
        entry["collision"] = collision
    manifest[name] = entry


def g(body, transform):
    return f'<g transform="{transform}">\n{body}\n</g>'


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def star_points(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for k in range(2 * n):
        r = ro if k % 2 == 0 else ri
        a = math.radians(rot + 180 * k / n)
        pts.append(f"{fmt(cx + r * math.cos(a))},{fmt(cy + r * math.sin(a))}")
    return " ".join(pts)


# ---------------------------------------------------------------- letters
# Stroke skeletons on a 40 x 60 cell (stroke centre lines); drawn with round caps.
LETTERS = {
    "G": "M36,13 A20,24 0 1 0 37,44 L37,32 L23,32",
    "Y": "M3,4 L20,30 L37,4 M20,30 L20,56",
    "R": "M5,56 L5,4 L21,4 A13,13 0 0 1 21,30 L5,30 M20,30 L36,56",
    "E": "M35,4 L5,4 L5,56 L35,56 M5,30 L29,30",
    "L": "M5,4 L5,56 L34,56",
    "S": "M34,11 Q30,4 20,4 Q6,4 6,16 Q6,26 20,29 Q34,32 34,43 Q34,56 19,56 Q8,56 4,48",
    "T": "M3,4 L37,4 M20,4 L20,56",
    "U": "M5,4 L5,38 Q5,56 20,56 Q35,56 35,38 L35,4",
    "D": "M5,4 L5,56 L16,56 Q35,56 35,30 Q35,4 16,4 Z",
    "I": "M20,4 L20,56",
    "O": "M20,4 A15,26 0 1 0 20.01,4 Z",
}
LETTER_W = {"I": 14, "T": 40}


def word(text, x0, y0, scale, advance, stroke, color, extra=""):
    out = []
    x = x0
    for ch in text:
        w = LETTER_W.get(ch, 40)
        dx = x - (20 - w / 2) * scale if ch in LETTER_W else x
        out.append(f'<path transform="translate({fmt(dx)},{fmt(y0)}) scale({scale})" d="{LETTERS[ch]}" '
                   f'fill="none" stroke="{color}" stroke-width="{fmt(stroke / scale)}" '
                   f'stroke-linecap="round" stroke-linejoin="round"{extra}/>')
        x += (w + advance) * scale
    return "\n".join(out)


def word_width(text, scale, advance):
    return sum((LETTER_W.get(c, 40) + advance) * scale for c in text) - advance * scale


# Digits on a 10 x 16 cell, stroke centre lines.
DIGITS = {
    "0": "M5,0.8 A4.2,7.2 0 1 0 5.01,0.8 Z",
    "3": "M1.2,3 Q2.6,0.8 5.2,0.8 Q9.2,0.8 9.2,4.3 Q9.2,7.6 5.2,7.8 Q9.6,8 9.6,11.7 Q9.6,15.2 5.2,15.2 Q2.2,15.2 0.8,12.9",
    "5": "M9,0.8 L2.2,0.8 L1.6,7 Q3.4,5.9 5.4,5.9 Q9.6,5.9 9.6,10.6 Q9.6,15.2 5,15.2 Q2.2,15.2 0.9,13.1",
}


def digits(text, x, y, h, stroke, color):
    s = h / 16
    out = []
    for ch in text:
        out.append(f'<path transform="translate({fmt(x)},{fmt(y)}) scale({fmt(s)})" d="{DIGITS[ch]}" fill="none" '
                   f'stroke="{color}" stroke-width="{fmt(stroke / s)}" stroke-linecap="round" stroke-linejoin="round"/>')
        x += 12.5 * s
    return "\n".join(out)


# ---------------------------------------------------------------- flyers (48 x 48, heading right)
def bird(c, wing, wing_edge, crest, beak="#ffb703", beak_edge="#c77f00", band=None):
    band_svg = ""
    if band:
        band_svg = (f'\n<path d="M13.5,16 Q24,9.5 34,15.5" fill="none" stroke="{band}" stroke-width="3.6" stroke-linecap="round"/>'
                    f'\n<path d="M14,16.5 L8,14.5 M14.5,17.5 L9.5,19.5" stroke="{band}" stroke-width="2.6" stroke-linecap="round"/>')
    return f"""<path d="M11,21 L3,15.5 L5.5,23 L2.5,29.5 L11,29 Z" fill="{c['dark']}" stroke="{c['dark']}" stroke-width="1.5" stroke-linejoin="round"/>
<path d="M21,11.5 Q19,5 24.5,3.5 Q23.5,7.5 27,10.5 Z" fill="{crest}" stroke="{c['dark']}" stroke-width="1.5" stroke-linejoin="round"/>
<circle cx="24" cy="25" r="14.5" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2"/>
<ellipse cx="27.5" cy="31" rx="9" ry="6" fill="{c['light']}"/>{band_svg}
<ellipse cx="18.5" cy="26.5" rx="8.5" ry="5.8" transform="rotate(-18 18.5 26.5)" fill="{wing}" stroke="{wing_edge}" stroke-width="1.6"/>
<path d="M13,26 Q18,23.5 23,25" fill="none" stroke="{wing_edge}" stroke-width="1.2" stroke-linecap="round" opacity="0.6"/>
<circle cx="30" cy="19.5" r="5.6" fill="#ffffff" stroke="{c['dark']}" stroke-width="1.4"/>
<circle cx="31.6" cy="20" r="2.7" fill="{INK}"/>
<circle cx="32.5" cy="18.8" r="0.9" fill="#ffffff"/>
<path d="M37,21.5 L46,25.2 L37,29 Z" fill="{beak}" stroke="{beak_edge}" stroke-width="1.4" stroke-linejoin="round"/>"""


def plane(c, stripe, wing, wing_edge, fin_tip, prop="#2b2e4a", pilot=True):
    pilot_svg = ""
    if pilot:
        pilot_svg = (f'\n<circle cx="26.5" cy="15.2" r="2.8" fill="{INK}"/>'
                     f'\n<path d="M24.6,14.5 L29,14.5" stroke="#ffd166" stroke-width="1.4" stroke-linecap="round"/>')
    return f"""<path d="M5.5,21 L6.5,10.5 L11.5,10.5 L17,19.5 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="1.8" stroke-linejoin="round"/>
<path d="M6.3,11.2 L11.2,11.2 L12.8,13.8 L6.1,13.8 Z" fill="{fin_tip}"/>
<path d="M21,18.3 Q23.5,10 32.5,17.6 Z" fill="#c6ecff" stroke="{c['dark']}" stroke-width="1.6" stroke-linejoin="round"/>{pilot_svg}
<path d="M27,30 L28.6,35.2" stroke="{c['dark']}" stroke-width="1.8" stroke-linecap="round"/>
<circle cx="28.8" cy="36" r="2.6" fill="{INK}"/>
<path d="M5,20.5 L15,19.5 Q22,17 32,17.2 Q41.5,17.5 42.5,24 Q41.5,30.5 32,30.8 Q22,31 15,28.5 L5,26.5 Q3.5,23.5 5,20.5 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M10,23.6 L38,22.8" stroke="{stripe}" stroke-width="2.6" stroke-linecap="round"/>
<ellipse cx="9" cy="24.4" rx="5" ry="1.7" fill="{c['dark']}"/>
<ellipse cx="25" cy="26.8" rx="10.5" ry="3.3" fill="{wing}" stroke="{wing_edge}" stroke-width="1.6"/>
<circle cx="42.4" cy="24" r="3" fill="#e9ecf2" stroke="{c['dark']}" stroke-width="1.5"/>
<ellipse cx="45.3" cy="24" rx="1.6" ry="10.5" fill="{prop}" opacity="0.85"/>"""


def zigzag(c, stripe, tip, tip_edge):
    return f"""<path d="M45.5,24 L7.5,8.5 L16.5,24 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M45.5,24 L16.5,24 L7.5,39.5 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M7.5,8.5 L12.5,17 L9,17.5 Z" fill="{tip}" stroke="{tip_edge}" stroke-width="1.2" stroke-linejoin="round"/>
<path d="M7.5,39.5 L12.5,31 L9,30.5 Z" fill="{tip}" stroke="{tip_edge}" stroke-width="1.2" stroke-linejoin="round"/>
<polyline points="15,24 20,19.5 25,27.5 30,20.5 35,26 39.5,23" fill="none" stroke="{stripe}" stroke-width="2.8" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="33" cy="21.2" r="2.2" fill="#ffffff" stroke="{c['dark']}" stroke-width="1"/>"""


def flyer_art(mode, two=False):
    c = MODES[mode]
    if mode == "bird":
        if two:
            return bird(c, P2, P2_DARK, P2_RED, band=P2_RED)
        return bird(c, c["light"], c["dark"], c["main"])
    if mode == "plane":
        if two:
            return plane(c, P2_RED, P2, P2_DARK, P2_RED, prop=P2_DARK)
        return plane(c, "#ffffff", c["light"], c["dark"], "#ffffff")
    if two:
        return zigzag(c, P2, P2_RED, "#8f1f1f")
    return zigzag(c, "#ffffff", c["dark"], c["dark"])


def dead_bird():
    c = WRECK["bird"]
    # On its back: belly up, feet in the air, crossed-out eye, feathers drifting off.
    return f"""<path d="M21,12 L19,4.5 M19,4.5 L16.5,3.5 M19,4.5 L18.5,1.8 M27,12 L28,4.5 M28,4.5 L25.8,2.8 M28,4.5 L30.3,3" fill="none" stroke="#c77f00" stroke-width="1.8" stroke-linecap="round"/>
<path d="M11,29 L3,34.5 L5.5,27 L2.5,20.5 L11,21 Z" fill="{c['dark']}" stroke="{c['dark']}" stroke-width="1.5" stroke-linejoin="round"/>
<circle cx="24" cy="25" r="14.5" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2"/>
<ellipse cx="26.5" cy="19" rx="9" ry="6" fill="{c['light']}"/>
<path d="M18,36 Q14,41 19,43.5 Q19,39.5 22.5,38.5" fill="{c['main']}" stroke="{c['dark']}" stroke-width="1.4" stroke-linejoin="round"/>
<ellipse cx="18.5" cy="23.5" rx="8" ry="5.2" transform="rotate(24 18.5 23.5)" fill="{c['light']}" stroke="{c['dark']}" stroke-width="1.5"/>
<circle cx="30" cy="30.5" r="5.4" fill="#f1f2f6" stroke="{c['dark']}" stroke-width="1.4"/>
<path d="M27.6,28.1 L32.4,32.9 M32.4,28.1 L27.6,32.9" stroke="{INK}" stroke-width="1.8" stroke-linecap="round"/>
<path d="M37.2,26 L45.5,23.5 L39.5,28.6 L45.2,33 L37.2,31 Z" fill="#e0a030" stroke="#a8690a" stroke-width="1.3" stroke-linejoin="round"/>
<path d="M40.5,8.5 Q44.5,6 45.5,9.5 Q42.5,11.5 40.5,8.5 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="1"/>
<path d="M6.5,9.5 Q8,5 11,7.5 Q9,11 6.5,9.5 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="1"/>
<path d="M35,41.5 Q39.5,40.5 39.5,44 Q36,45 35,41.5 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="1"/>"""


def dead_plane():
    c = WRECK["plane"]
    # Snapped in two behind the cockpit, bent propeller, wheel torn off, scorched and smoking, pilot gone.
    return f"""<circle cx="22" cy="9.5" r="4.2" fill="#8a8d99" opacity="0.75"/>
<circle cx="27.5" cy="6.5" r="3.2" fill="#a6a9b3" opacity="0.7"/>
<circle cx="17.5" cy="5.5" r="2.6" fill="#b9bcc4" opacity="0.6"/>
<g transform="rotate(12 14 24)">
<path d="M5.5,21 L6.5,10.5 L9.5,12 L11.5,10.5 L17,19.5 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="1.8" stroke-linejoin="round"/>
<path d="M5,20.5 L15,19.5 Q18.5,18.3 21,18 L19.5,21 L22.5,23 L19.5,25.5 L22,28 L21,30.6 Q18,29.6 15,28.5 L5,26.5 Q3.5,23.5 5,20.5 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M10,23.6 L18,23.4" stroke="{c['light']}" stroke-width="2.4" stroke-linecap="round"/>
<ellipse cx="9" cy="24.4" rx="5" ry="1.7" fill="{c['dark']}"/>
<ellipse cx="13" cy="21.8" rx="2.6" ry="1.6" fill="{INK}" opacity="0.5"/>
</g>
<g transform="rotate(-10 32 24)">
<path d="M24,17.9 Q27,13 32.5,17.6 Z" fill="#9fb6c4" stroke="{c['dark']}" stroke-width="1.6" stroke-linejoin="round"/>
<path d="M26.5,16.8 L28.5,14.2 L29.2,17 L31,15.3" fill="none" stroke="{c['dark']}" stroke-width="1" stroke-linejoin="round"/>
<path d="M24,17.6 Q28,17.1 32,17.2 Q41.5,17.5 42.5,24 Q41.5,30.5 32,30.8 Q27,31 24,30.8 L25.5,28 L23,25.5 L26,23 L23.5,21 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M28,23.2 L38,22.8" stroke="{c['light']}" stroke-width="2.4" stroke-linecap="round"/>
<path d="M26.5,25 L35,25 Q37,27 35,29.3 L27.5,29.3 L29,27.2 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="1.4" stroke-linejoin="round"/>
<ellipse cx="31" cy="21" rx="3.4" ry="2.2" fill="{INK}" opacity="0.55"/>
<circle cx="42.4" cy="24" r="3" fill="#b8bcc6" stroke="{c['dark']}" stroke-width="1.5"/>
<path d="M43.5,22.5 Q47.5,18 45.5,13.5 M43.5,25.5 Q40.5,30 45.5,34.5" fill="none" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>
</g>
<circle cx="19" cy="39.5" r="2.6" fill="{INK}"/>
<path d="M19,39.5 L22.5,36.5" stroke="{c['dark']}" stroke-width="1.6" stroke-linecap="round"/>
<path d="M21.5,26 L23.5,24 L22,22 M24.5,29.5 L26,27.5" fill="none" stroke="#ffb703" stroke-width="1.4" stroke-linecap="round"/>"""


def dead_zigzag():
    c = WRECK["zigzag"]
    # The dart snapped across its stripe: the nose piece knocked askew, sparks between.
    return f"""<g transform="translate(-2,1) rotate(-9 14 24)">
<path d="M23.5,16.4 L7.5,8.5 L16.5,24 L21,24 L19,20.5 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M21,24 L16.5,24 L7.5,39.5 L25,31.5 L22.5,28 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<polyline points="15,24 19,20.5" fill="none" stroke="#e6d9e6" stroke-width="2.6" stroke-linecap="round"/>
</g>
<g transform="translate(3,1) rotate(13 34 24)">
<path d="M45.5,24 L27.5,16.6 L29.5,20.5 L26,24 Z" fill="{c['light']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M45.5,24 L26,24 L29,28.2 L28,31.8 Z" fill="{c['main']}" stroke="{c['dark']}" stroke-width="2" stroke-linejoin="round"/>
<path d="M29,23.5 L34,26 L39.5,23" fill="none" stroke="#e6d9e6" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="35.5" cy="21.4" r="2" fill="#e6d9e6" stroke="{c['dark']}" stroke-width="1"/>
<path d="M34.3,20.2 L36.7,22.6 M36.7,20.2 L34.3,22.6" stroke="{INK}" stroke-width="0.9" stroke-linecap="round"/>
</g>
<path d="M25.5,13 L26.5,9 M29,14.5 L32,11.5 M23,34.5 L21.5,38.5 M27.5,34 L29.5,37.5" stroke="#ffb703" stroke-width="1.6" stroke-linecap="round"/>"""


FLYER_COLLISION = {
    "bird": [{"circle": [24, 25, 13]}],
    "plane": [{"polygon": [[7, 21.5], [32, 18.5], [41, 22], [41, 26], [32, 29.5], [7, 26]]}],
    # The dart has a notch at its tail: two convex halves.
    "zigzag": [{"polygon": [[42, 24], [12.5, 13.5], [17.5, 24]]}, {"polygon": [[42, 24], [17.5, 24], [12.5, 34.5]]}],
}


def make_flyers():
    for mode in MODES:
        write(f"spr_player_{mode}", 48, 48, [flyer_art(mode)], (24, 24), FLYER_COLLISION[mode])
        write(f"spr_player_two_{mode}", 48, 48, [flyer_art(mode, two=True)], (24, 24), FLYER_COLLISION[mode])
    write("spr_player_dead_bird", 48, 48, [dead_bird()], (24, 24), [{"circle": [24, 25, 13]}])
    write("spr_player_dead_plane", 48, 48, [dead_plane()], (24, 24), FLYER_COLLISION["plane"])
    write("spr_player_dead_zigzag", 48, 48, [dead_zigzag()], (24, 24), FLYER_COLLISION["zigzag"])


def make_stickman():
    helmet = MODES["plane"]["main"]
    head = (f'<circle cx="10" cy="6.5" r="3.6" fill="{INK}"/>\n'
            f'<path d="M6.3,6.2 A3.8,3.8 0 0 1 13.7,6.2 Z" fill="{helmet}"/>\n'
            f'<path d="M7.6,7.2 L12.6,7.2" stroke="#ffd166" stroke-width="1.3" stroke-linecap="round"/>')
    line = f'fill="none" stroke="{INK}" stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"'
    falling = (f'<path d="M10,10.5 L10,20 M3.5,3.5 L6,9.5 L10,12.5 L14,9.5 L16.5,3.5 M10,20 L5,24 L6.5,29 M10,20 L15,23 L14,28.5" {line}/>\n'
               + head + f'\n<path d="M1.8,11 L0.8,13.5 M18.2,11 L19.2,13.5" stroke="{INK}" stroke-width="1" stroke-linecap="round" opacity="0.5"/>')
    ground = (f'<path d="M10,10.5 L10,20 M10,12.5 L5,17.5 M10,12.5 L15,8.5 L16.5,3.5 M10,20 L7,29.5 M10,20 L13,29.5" {line}/>\n'
              + head)
    # The feet are the point on the ring: it lands with them on the hub or a spike.
    write("spr_stickman_falling", 20, 30, [falling], (10, 30), [{"polygon": [[5, 2], [15, 2], [15, 30], [5, 30]]}])
    write("spr_stickman_ground", 20, 30, [ground], (10, 30), [{"polygon": [[5, 2], [15, 2], [15, 30], [5, 30]]}])


# ---------------------------------------------------------------- ring pieces
def make_ring_pieces():
    # One segment: the tip on the right at the origin, pure white for the ground-colour blend. The
    # game stretches it along x to the spike's length, so the point takes the first half segment and
    # the spike keeps a readable width where it leaves the hub or the rim.
    points = [[0, 0], [12, 0], [24, 16], [12, 32], [0, 32]]
    write("spr_block", 24, 32, ['<polygon points="0,0 12,0 24,16 12,32 0,32" fill="#ffffff"/>'], (24, 16),
          [{"polygon": points}])
    # The gate: lengthwise stripes only, so stretching it to any segment count keeps its look.
    gate = f"""<rect x="0" y="0" width="24" height="16" fill="{GOLD}" opacity="0.35"/>
<rect x="0" y="3" width="24" height="10" fill="{GOLD}"/>
<rect x="0" y="3" width="24" height="2" fill="{GOLD_DARK}"/>
<rect x="0" y="11" width="24" height="2" fill="{GOLD_DARK}"/>
<rect x="0" y="7" width="24" height="2" fill="#fff6d8"/>"""
    write("spr_wave_changer", 24, 16, [gate], (24, 8))
    dashes = "\n".join(f'<rect x="{x + 4}" y="1" width="16" height="4" rx="2" fill="#ffffff"/>' for x in range(0, 480, 24))
    write("spr_dashed_line", 480, 6, [dashes], (240, 3))


def gem_shape(ox, oy, s, edge_w=1.6):
    """A brilliant-cut gem in a 32 x 32 cell."""
    def p(pts):
        return " ".join(f"{fmt(ox + x * s)},{fmt(oy + y * s)}" for x, y in pts)
    G = GEM
    return f"""<polygon points="{p([(9.5, 5), (22.5, 5), (29.5, 12.5), (16, 29.5), (2.5, 12.5)])}" fill="{G['mid']}"/>
<polygon points="{p([(9.5, 5), (16, 5), (12.5, 12.5), (2.5, 12.5)])}" fill="{G['light']}"/>
<polygon points="{p([(16, 5), (22.5, 5), (19.5, 12.5), (12.5, 12.5)])}" fill="{G['main']}"/>
<polygon points="{p([(22.5, 5), (29.5, 12.5), (19.5, 12.5)])}" fill="{G['mid']}"/>
<polygon points="{p([(2.5, 12.5), (12.5, 12.5), (16, 29.5)])}" fill="{G['main']}"/>
<polygon points="{p([(12.5, 12.5), (19.5, 12.5), (16, 29.5)])}" fill="{G['light']}" opacity="0.9"/>
<polygon points="{p([(19.5, 12.5), (29.5, 12.5), (16, 29.5)])}" fill="{G['deep']}"/>
<polygon points="{p([(9.5, 5), (22.5, 5), (29.5, 12.5), (16, 29.5), (2.5, 12.5)])}" fill="none" stroke="{G['edge']}" stroke-width="{fmt(edge_w * s)}" stroke-linejoin="round"/>
<path d="M{p([(2.5, 12.5)])} L{p([(29.5, 12.5)])}" stroke="{G['edge']}" stroke-width="{fmt(0.8 * s)}" opacity="0.55"/>"""


def sparkle(cx, cy, r, color="#ffffff"):
    return (f'<path d="M{fmt(cx)},{fmt(cy - r)} Q{fmt(cx + r * .18)},{fmt(cy - r * .18)} {fmt(cx + r)},{fmt(cy)} '
            f'Q{fmt(cx + r * .18)},{fmt(cy + r * .18)} {fmt(cx)},{fmt(cy + r)} Q{fmt(cx - r * .18)},{fmt(cy + r * .18)} '
            f'{fmt(cx - r)},{fmt(cy)} Q{fmt(cx - r * .18)},{fmt(cy - r * .18)} {fmt(cx)},{fmt(cy - r)} Z" fill="{color}"/>')


def make_gems():
    coin = (f'<ellipse cx="16" cy="17" rx="15" ry="15" fill="{GEM["light"]}" opacity="0.28"/>\n'
            + gem_shape(0, 0, 1) + "\n" + sparkle(8.5, 8, 4.2) + "\n" + sparkle(23.5, 20, 2.2))
    write("spr_coin", 32, 32, [coin], (16, 16), [{"circle": [16, 16, 14]}])
    piece = f"""<polygon points="2,3 10,1.5 7,10.5" fill="{GEM['main']}" stroke="{GEM['edge']}" stroke-width="1" stroke-linejoin="round"/>
<polygon points="2,3 10,1.5 6,5" fill="{GEM['light']}"/>"""
    write("spr_coin_piece", 12, 12, [piece], (6, 6))
    write("spr_coin_menu", 32, 32, [gem_shape(0, 0, 1) + "\n" + sparkle(8.5, 8, 3.6)], (16, 16))
    write("spr_dailyeffect_coin", 16, 16, [gem_shape(0, 0, 0.5, 2) + "\n" + sparkle(4.3, 4, 2)], (8, 8))


# ---------------------------------------------------------------- badges and glyphs (64-cell, centre 32,31)
def badge(d, face, lip, size=64):
    c = size / 2
    r = d / 2
    return (f'<circle cx="{fmt(c)}" cy="{fmt(c + 2)}" r="{fmt(r)}" fill="{lip}"/>\n'
            f'<circle cx="{fmt(c)}" cy="{fmt(c - 1)}" r="{fmt(r)}" fill="{face}"/>\n'
            f'<path d="M{fmt(c - r * .72)},{fmt(c - 1 - r * .5)} A{fmt(r * .88)},{fmt(r * .88)} 0 0 1 {fmt(c + r * .72)},{fmt(c - 1 - r * .5)}" '
            f'fill="none" stroke="#ffffff" stroke-width="{fmt(r * .07)}" stroke-linecap="round" opacity="0.18"/>')


W = "#ffffff"
STROKE = 'fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"'


def glyph_play():
    return '<path d="M26,19 L44,31 L26,43 Z" fill="#ffffff" stroke="#ffffff" stroke-width="5" stroke-linejoin="round"/>'


def glyph_two(face):
    return f"""<circle cx="39.5" cy="22" r="5.5" fill="#ffffff" opacity="0.6"/>
<path d="M29,43 Q29,31 39.5,31 Q50,31 50,43 Z" fill="#ffffff" opacity="0.6"/>
<circle cx="25" cy="24" r="6.5" fill="#ffffff" stroke="{face}" stroke-width="2.5"/>
<path d="M12.5,45.5 Q12.5,33 25,33 Q37.5,33 37.5,45.5 Z" fill="#ffffff" stroke="{face}" stroke-width="2.5" stroke-linejoin="round"/>"""


def glyph_leaderboard():
    return """<rect x="15.5" y="28" width="10" height="17" rx="1.5" fill="#ffffff"/>
<rect x="27" y="19" width="10" height="26" rx="1.5" fill="#ffffff"/>
<rect x="38.5" y="33" width="10" height="12" rx="1.5" fill="#ffffff"/>
<path d="M13,47 L51,47" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>"""


def glyph_medal(face):
    return f"""<path d="M21,13 L28,13 L35,27 L29,29 Z" fill="#ffffff" opacity="0.7"/>
<path d="M43,13 L36,13 L29,27 L35,29 Z" fill="#ffffff"/>
<circle cx="32" cy="37" r="10.5" fill="#ffffff"/>
<polygon points="{star_points(32, 37.5, 6.2, 2.6)}" fill="{face}"/>"""


def glyph_star():
    return f'<polygon points="{star_points(32, 32.5, 16, 7)}" fill="#ffffff" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"/>'


def glyph_speaker(on, face):
    base = '<path d="M15,26 L22,26 L31,18 L31,44 L22,36 L15,36 Z" fill="#ffffff" stroke="#ffffff" stroke-width="2.5" stroke-linejoin="round"/>'
    if on:
        return base + '\n<path d="M36.5,25 A8,8 0 0 1 36.5,37 M41,20 A14.5,14.5 0 0 1 41,42" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>'
    return base + '\n<path d="M37,25 L48,37 M48,25 L37,37" fill="none" stroke="#ffffff" stroke-width="4.5" stroke-linecap="round"/>'


def glyph_music(on, face):
    note = """<ellipse cx="22.5" cy="41" rx="5.6" ry="4.3" transform="rotate(-22 22.5 41)" fill="#ffffff"/>
<ellipse cx="40.5" cy="37" rx="5.6" ry="4.3" transform="rotate(-22 40.5 37)" fill="#ffffff"/>
<path d="M27.3,40 L27.3,19 M45.3,36 L45.3,15" stroke="#ffffff" stroke-width="3.2" stroke-linecap="round"/>
<path d="M27.3,17.5 L45.3,13.5 L45.3,20 L27.3,24 Z" fill="#ffffff" stroke="#ffffff" stroke-width="2" stroke-linejoin="round"/>"""
    if on:
        return note
    return note + f'\n<path d="M15,14 L49,48" stroke="{face}" stroke-width="9" stroke-linecap="round"/>\n<path d="M15,14 L49,48" stroke="#ffffff" stroke-width="4.5" stroke-linecap="round"/>'


def glyph_info():
    return """<circle cx="32" cy="18" r="4.6" fill="#ffffff"/>
<path d="M27,27 L34.5,27 L34.5,43 M27.5,43 L39,43" fill="none" stroke="#ffffff" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round"/>"""


def glyph_home(face):
    return f"""<path d="M32,14 L50,30 L45,30 L45,46 L19,46 L19,30 L14,30 Z" fill="#ffffff" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"/>
<path d="M28,46.5 L28,38.5 Q28,35 32,35 Q36,35 36,38.5 L36,46.5 Z" fill="{face}"/>"""


def glyph_gear(face):
    pts = []
    teeth = 8
    for k in range(teeth * 4):
        a = 2 * math.pi * k / (teeth * 4) - math.pi / 2
        r = 17 if (k % 4) in (1, 2) else 12.5
        pts.append(f"{fmt(32 + r * math.cos(a))},{fmt(31 + r * math.sin(a))}")
    return (f'<polygon points="{" ".join(pts)}" fill="#ffffff" stroke="#ffffff" stroke-width="2" stroke-linejoin="round"/>\n'
            f'<circle cx="32" cy="31" r="5.5" fill="{face}"/>')


def glyph_noads(face):
    a = '<path d="M18,40 L24,21 L30,40 M20,34 L28,34" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>'
    d = '<path d="M35,21 L35,40 L38.5,40 Q46,40 46,30.5 Q46,21 38.5,21 Z" fill="none" stroke="#ffffff" stroke-width="4" stroke-linejoin="round"/>'
    ring = '<circle cx="32" cy="31" r="20" fill="none" stroke="#ffffff" stroke-width="4"/>'
    slash = (f'<path d="M18,45 L46,17" stroke="{face}" stroke-width="9" stroke-linecap="round"/>\n'
             '<path d="M18,45 L46,17" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>')
    return "\n".join([ring, a, d, slash])


def arrow_arc(cx, cy, r, a0, a1, width, head):
    """An arc from angle a0 to a1 (degrees, clockwise on screen) ending in an arrowhead."""
    def pt(a, rr=r):
        return cx + rr * math.cos(math.radians(a)), cy + rr * math.sin(math.radians(a))
    x0, y0 = pt(a0)
    x1, y1 = pt(a1)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    arc = (f'<path d="M{fmt(x0)},{fmt(y0)} A{r},{r} 0 {large} 1 {fmt(x1)},{fmt(y1)}" fill="none" stroke="#ffffff" '
           f'stroke-width="{width}" stroke-linecap="round"/>')
    # Head: a triangle pointing along the tangent at a1.
    tx, ty = -math.sin(math.radians(a1)), math.cos(math.radians(a1))
    nx, ny = math.cos(math.radians(a1)), math.sin(math.radians(a1))
    tip = (x1 + tx * head, y1 + ty * head)
    b1 = (x1 + nx * head * 0.95 - tx * head * 0.25, y1 + ny * head * 0.95 - ty * head * 0.25)
    b2 = (x1 - nx * head * 0.95 - tx * head * 0.25, y1 - ny * head * 0.95 - ty * head * 0.25)
    tri = (f'<polygon points="{fmt(tip[0])},{fmt(tip[1])} {fmt(b1[0])},{fmt(b1[1])} {fmt(b2[0])},{fmt(b2[1])}" '
           f'fill="#ffffff" stroke="#ffffff" stroke-width="2" stroke-linejoin="round"/>')
    return arc + "\n" + tri


def glyph_restart():
    return arrow_arc(32, 31.5, 12.5, 300, 200, 5, 7.5)


def glyph_back():
    return '<path d="M45,31 L20,31 M30,20 L19,31 L30,42" fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>'


def glyph_chevron():
    return '<path d="M27,17 L41,31 L27,45" fill="none" stroke="#ffffff" stroke-width="7.5" stroke-linecap="round" stroke-linejoin="round"/>'


def glyph_pause():
    return """<rect x="23" y="19" width="6.5" height="24" rx="2.2" fill="#ffffff"/>
<rect x="34.5" y="19" width="6.5" height="24" rx="2.2" fill="#ffffff"/>"""


def glyph_f():
    return '<path d="M36.5,47 L36.5,26.5 Q36.5,19.5 43.5,19.5 L45.5,19.5 M29.5,31 L43.5,31" fill="none" stroke="#ffffff" stroke-width="6.5" stroke-linecap="round" stroke-linejoin="round"/>'


def glyph_bird(cx=32, cy=31, s=1.0, color="#ffffff"):
    body = f"""<path d="M8,26 Q16,31 25,27 Q35,22.5 37,12 L41,9.5 L37.5,8.5 Q35,4.5 30.5,5.5 Q25.5,7 26.5,13 Q17,12.5 10,6 Q8,12 13,16 Q9.5,16 8.5,14.5 Q9.5,20 15,21.5 Q11,23 8,26 Z" fill="{color}"/>"""
    return g(body, f"translate({fmt(cx - 24.5 * s)},{fmt(cy - 17 * s)}) scale({fmt(s)})")


def glyph_gift(color="#ffffff", ribbon=GOLD, face=RED):
    return f"""<rect x="17" y="30" width="30" height="17" rx="2" fill="{color}"/>
<rect x="14.5" y="23" width="35" height="8.5" rx="2" fill="{color}"/>
<rect x="29" y="23" width="6" height="24" fill="{ribbon}"/>
<path d="M32,23 Q23,12 20.5,17 Q19,22 32,23 Z M32,23 Q41,12 43.5,17 Q45,22 32,23 Z" fill="{ribbon}" stroke="{ribbon}" stroke-width="2" stroke-linejoin="round"/>
<path d="M17,31.5 L47,31.5" stroke="{face}" stroke-width="1.6" opacity="0.35"/>"""


def glyph_clock(cx, cy, r, face):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{face}" stroke="#ffffff" stroke-width="2.6"/>\n'
            f'<path d="M{cx},{fmt(cy - r * .55)} L{cx},{cy} L{fmt(cx + r * .45)},{fmt(cy + r * .2)}" fill="none" stroke="#ffffff" '
            f'stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>')


def glyph_share():
    return """<circle cx="22" cy="31" r="5.5" fill="#ffffff"/>
<circle cx="42" cy="20" r="5.5" fill="#ffffff"/>
<circle cx="42" cy="42" r="5.5" fill="#ffffff"/>
<path d="M22,31 L42,20 M22,31 L42,42" stroke="#ffffff" stroke-width="3.5"/>"""


def round_button(name, face, lip, glyph, d=58, frames=None):
    bodies = [badge(d, face, lip) + "\n" + glyph] if frames is None else frames
    write(name, 64, 64, bodies, (32, 32), [{"circle": [32, 32, 31]}])


def tab(glyph, face, lip, right_edge=False):
    """A switch tab that grows out of the screen edge: 60 x 56, origin on the edge."""
    shape = (f'<path d="M0,7 L32,7 A24,24 0 0 1 32,55 L0,55 Z" fill="{lip}"/>\n'
             f'<path d="M0,4 L32,4 A24,24 0 0 1 32,52 L0,52 Z" fill="{face}"/>\n'
             f'<path d="M34,9 A19,19 0 0 1 50,20" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" opacity="0.18"/>')
    if right_edge:
        shape = g(shape, "translate(60,0) scale(-1,1)")
        gx = 32
    else:
        gx = 28
    inner = g(glyph, f"translate({fmt(gx - 32 * 0.78)},{fmt(28 - 31 * 0.78)}) scale(0.78)")
    return shape + "\n" + inner


def make_buttons():
    # The play button: the hero of the menu, wobbling between the logo and the row.
    play = (f'<circle cx="64" cy="68" r="58" fill="{ORANGE_LIP}"/>\n'
            f'<circle cx="64" cy="62" r="58" fill="{ORANGE}"/>\n'
            f'<circle cx="64" cy="62" r="49" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.35"/>\n'
            f'<path d="M26,34 A46,46 0 0 1 102,34" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" opacity="0.25"/>\n'
            '<path d="M52,38 L89,62 L52,86 Z" fill="#ffffff" stroke="#ffffff" stroke-width="10" stroke-linejoin="round"/>')
    write("spr_oneplayer_button", 128, 128, [play], (64, 64), [{"circle": [64, 64, 62]}])

    round_button("spr_twoplayer_button", SLATE, SLATE_LIP, glyph_two(SLATE))
    round_button("spr_showleaderboard_button", SLATE, SLATE_LIP, glyph_leaderboard())
    round_button("spr_showachiev_button", SLATE, SLATE_LIP, glyph_medal(SLATE))
    round_button("spr_rate_button", GOLD, GOLD_DARK, glyph_star())
    round_button("spr_facebook_button", FB, FB_LIP, glyph_f())
    round_button("spr_twitter_button", TW, TW_LIP, glyph_bird(32, 31, 0.82))
    round_button("spr_home_button", SLATE, SLATE_LIP, glyph_home(SLATE))
    round_button("spr_settings_button", SLATE, SLATE_LIP, glyph_gear(SLATE))
    round_button("spr_noads_button", SLATE, SLATE_LIP, glyph_noads(SLATE))
    round_button("spr_restart_button", SLATE, SLATE_LIP, glyph_restart())
    round_button("spr_back", SLATE, SLATE_LIP, glyph_back())
    round_button("spr_mode_changer", SLATE, SLATE_LIP, glyph_chevron())
    round_button("spr_sharescore_facebook", FB, FB_LIP, glyph_share())
    spent = (badge(58, OFF, OFF_LIP) + "\n" + g(glyph_gift("#ffffff", "#c9cbd8", OFF), "translate(2,2) scale(0.9)")
             + "\n" + glyph_clock(45, 44, 8, OFF))
    ready = (badge(58, RED, RED_LIP) + "\n" + glyph_gift("#ffffff", GOLD, RED)
             + "\n" + sparkle(48, 16, 4.5, "#fff3c4") + "\n" + sparkle(15, 44, 3, "#fff3c4"))
    round_button("spr_dailygift_button", None, None, None, frames=[spent, ready])

    # Switch tabs at the screen edges: frame 0 on, frame 1 off.
    write("spr_audio_button", 60, 56, [tab(glyph_speaker(True, SLATE), SLATE, SLATE_LIP),
                                       tab(glyph_speaker(False, OFF), OFF, OFF_LIP)], (0, 28))
    write("spr_music_button", 60, 56, [tab(glyph_music(True, SLATE), SLATE, SLATE_LIP),
                                       tab(glyph_music(False, OFF), OFF, OFF_LIP)], (0, 28))
    write("spr_credits_button", 60, 56, [tab(glyph_info(), SLATE, SLATE_LIP, right_edge=True)], (60, 28))

    # The in-game pause icon, resting in the top-right corner.
    pause = badge(44, SLATE, SLATE_LIP, 48) + "\n" + g(glyph_pause(), "translate(24,23.5) scale(0.72) translate(-32,-31)")
    write("spr_pause", 48, 48, [pause], (24, 24))


def make_continue():
    def frame(face, lip, gem_alpha, fg_alpha):
        return f"""<rect x="4" y="8" width="112" height="60" rx="30" fill="{lip}"/>
<rect x="4" y="4" width="112" height="60" rx="30" fill="{face}"/>
<path d="M22,12 L98,12" stroke="#ffffff" stroke-width="3" stroke-linecap="round" opacity="0.22"/>
<g opacity="{fg_alpha}">
<path d="M19,21.5 L38,34 L19,46.5 Z" fill="#ffffff" stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>
<path d="M48,18 L48,50" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round" opacity="0.45"/>
</g>
<g opacity="{gem_alpha}">
<circle cx="67" cy="34" r="13" fill="#ffffff" opacity="0.9"/>
{gem_shape(56.5, 23.5, 0.66, 2.2)}
</g>
<g opacity="{fg_alpha}">
{digits("30", 85, 26, 16, 3.6, "#ffffff")}
</g>"""
    write("spr_continue_button", 120, 72,
          [frame(ORANGE, ORANGE_LIP, 1, 1), frame("#8e90a6", "#66687d", 0.55, 0.75)], (60, 36),
          [{"polygon": [[4, 18], [18, 4], [102, 4], [116, 18], [116, 54], [102, 68], [18, 68], [4, 54]]}])


def make_replay():
    shadow_arcs = ""
    arcs = []
    for a0 in (210, 30):
        arcs.append(arrow_arc(56, 56, 44, a0, a0 + 128, 9, 12))
    ring = "\n".join(arcs)
    shadow_arcs = g(ring.replace("#ffffff", "#000000"), "translate(0,3)")
    body = f'<g opacity="0.25">\n{shadow_arcs}\n</g>\n{ring}'
    write("spr_replay_button", 112, 112, [body], (56, 56), [{"circle": [56, 56, 54]}])


def make_tweet():
    bubble = f"""<rect x="5" y="7" width="46" height="30" rx="12" fill="{TW_LIP}"/>
<path d="M21,35 L28,45 L35,35 Z" fill="{TW_LIP}" stroke="{TW_LIP}" stroke-width="2" stroke-linejoin="round"/>
<rect x="5" y="4" width="46" height="30" rx="12" fill="{TW}"/>
<path d="M21,32 L28,42 L35,32 Z" fill="{TW}" stroke="{TW}" stroke-width="2" stroke-linejoin="round"/>
{glyph_bird(28, 19, 0.6)}"""
    write("spr_tweet_button", 56, 48, [bubble], (28, 46))
    inv = f"""<rect x="5" y="17" width="46" height="30" rx="12" fill="{TW_LIP}"/>
<rect x="5" y="14" width="46" height="30" rx="12" fill="{TW}"/>
<path d="M21,16 L28,5 L35,16 Z" fill="{TW}" stroke="{TW}" stroke-width="2" stroke-linejoin="round"/>
{glyph_bird(28, 29, 0.6)}"""
    write("spr_tweet_inv_button", 56, 48, [inv], (28, 3))


def make_winner():
    crown = f"""<path d="M5,26 L3,8 L13,16 L20,3 L27,16 L37,8 L35,26 Z" fill="{GOLD}" stroke="{GOLD_DARK}" stroke-width="2.2" stroke-linejoin="round"/>
<rect x="4.5" y="23" width="31" height="6" rx="2" fill="{GOLD_DARK}"/>
<circle cx="3" cy="8" r="2.4" fill="#fff3c4" stroke="{GOLD_DARK}" stroke-width="1.2"/>
<circle cx="37" cy="8" r="2.4" fill="#fff3c4" stroke="{GOLD_DARK}" stroke-width="1.2"/>
<circle cx="20" cy="3.5" r="2.6" fill="#fff3c4" stroke="{GOLD_DARK}" stroke-width="1.2"/>
{gem_shape(15.5, 13.5, 0.28, 3)}
<path d="M9,13.5 L11,21 M30,13.5 L28,21" stroke="#fff3c4" stroke-width="1.6" stroke-linecap="round" opacity="0.7"/>"""
    # Origin near its base, so drawn 32 px above a flyer it floats just clear of it.
    write("spr_winner", 40, 30, [crown], (20, 26))


def make_stats_icons():
    trophy = f"""<path d="M9,7 L5,7 Q3,7 3,10 Q3.5,16 10.5,17.5 M23,7 L27,7 Q29,7 29,10 Q28.5,16 21.5,17.5" fill="none" stroke="{GOLD_DARK}" stroke-width="2.4" stroke-linecap="round"/>
<path d="M8,3.5 L24,3.5 L24,10 Q24,19.5 16,19.5 Q8,19.5 8,10 Z" fill="{GOLD}" stroke="{GOLD_DARK}" stroke-width="1.8" stroke-linejoin="round"/>
<path d="M16,19.5 L16,24" stroke="{GOLD_DARK}" stroke-width="3"/>
<rect x="9.5" y="24" width="13" height="5" rx="1.5" fill="{GOLD}" stroke="{GOLD_DARK}" stroke-width="1.6"/>
<path d="M11.5,6.5 L11.5,11" stroke="#fff3c4" stroke-width="2" stroke-linecap="round"/>"""
    write("spr_bestscore_icon", 32, 32, [trophy], (16, 16))
    pad = f"""<path d="M9,8.5 L23,8.5 Q30,8.5 30.5,18 Q31,27 26,27 Q23.5,27 21,22.5 L11,22.5 Q8.5,27 6,27 Q1,27 1.5,18 Q2,8.5 9,8.5 Z" fill="#ffffff" stroke="{INK}" stroke-width="1.6" stroke-linejoin="round"/>
<path d="M9.5,12.5 L9.5,19.5 M6,16 L13,16" stroke="{INK}" stroke-width="2.4" stroke-linecap="round"/>
<circle cx="22.5" cy="13.8" r="1.9" fill="{RED}"/>
<circle cx="26" cy="17.4" r="1.9" fill="{TW}"/>"""
    write("spr_gamesplayed_icon", 32, 32, [pad], (16, 16))


def make_mode_slots():
    # Rides the wheel between the hub (radius 96) and the disc's rim: 64 across.
    size = 76
    c = size / 2
    r = 31
    unlocked, locked = [], []
    for mode in ("bird", "plane", "zigzag"):
        m = MODES[mode]
        art = g(flyer_art(mode), f"translate({c},{c - 1}) scale(1.04) translate(-24,-24)")
        unlocked.append(f"""<circle cx="{c}" cy="{c + 3}" r="{r}" fill="{m['dark']}"/>
<circle cx="{c}" cy="{c}" r="{r}" fill="{m['main']}"/>
<circle cx="{c}" cy="{c}" r="{r - 5}" fill="{m['pale']}"/>
<path d="M{c - 20},{c - 19} A27,27 0 0 1 {c + 20},{c - 19}" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" opacity="0.35"/>
{art}""")
        # Locked: the same flyer as a grey silhouette behind a padlock, with the price hanging below.
        sil = flyer_art(mode)
        for col in set(MODES[mode].values()) | {"#ffffff", "#ffb703", "#c77f00", "#c6ecff", INK, "#e9ecf2", "#2b2e4a", "#ffd166"}:
            sil = sil.replace(f'"{col}"', '"#b9bbca"')
        sil_art = g(sil, f"translate({c},{c - 3}) scale(0.98) translate(-24,-24)")
        locked.append(f"""<circle cx="{c}" cy="{c + 3}" r="{r}" fill="#6d7190"/>
<circle cx="{c}" cy="{c}" r="{r}" fill="#9a9db3"/>
<circle cx="{c}" cy="{c}" r="{r - 5}" fill="#e4e5ec"/>
{sil_art}
<path d="M{c - 6},{c - 3} L{c - 6},{c - 8} A6,6 0 0 1 {c + 6},{c - 8} L{c + 6},{c - 3}" fill="none" stroke="{SLATE}" stroke-width="3.4"/>
<rect x="{c - 9.5}" y="{c - 4}" width="19" height="14.5" rx="3" fill="{SLATE}"/>
<circle cx="{c}" cy="{c + 2}" r="2.3" fill="#e4e5ec"/>
<path d="M{c},{c + 3} L{c},{c + 6.5}" stroke="#e4e5ec" stroke-width="2.2" stroke-linecap="round"/>
<rect x="{c - 21}" y="{c + 20}" width="42" height="17" rx="8.5" fill="{SLATE_LIP}"/>
<rect x="{c - 21}" y="{c + 18.5}" width="42" height="17" rx="8.5" fill="{SLATE}"/>
{gem_shape(c - 18.5, c + 19.5, 0.47, 2.5)}
{digits("50", c - 1.5, c + 21.5, 11.5, 2.6, "#ffffff")}""")
    coll = [{"circle": [c, c, r + 2]}]
    write("spr_mode_button", size, size, unlocked, (c, c), coll)
    write("spr_mode_button_locked", size, size, locked, (c, c), coll)


def make_logo():
    # Fits between the switch tabs (x 60..420) under the top edge.
    w, h = 352, 150
    scale, adv = 0.8, 10
    text = "GYRELLE"
    tw = word_width(text, scale, adv)
    x0 = (w - tw) / 2
    y0 = 51
    cx, cy = w / 2, y0 + 30 * scale
    shadow = word(text, x0, y0 + 5, scale, adv, 21, "#000000", ' opacity="0.28"')
    outline = word(text, x0, y0, scale, adv, 21, INK)
    face = word(text, x0, y0, scale, adv, 11, "#ffffff")
    # A Saturn-like orbit: the far half behind the word, the near half in front, a bird riding it.
    rx, ry = 168, 47
    back = f'<path d="M{fmt(cx - rx)},{fmt(cy)} A{rx},{ry} 0 0 1 {fmt(cx + rx)},{fmt(cy)}" fill="none" stroke="{ORANGE_LIP}" stroke-width="5" stroke-linecap="round"/>'
    front_shadow = f'<path d="M{fmt(cx + rx)},{fmt(cy + 4)} A{rx},{ry} 0 0 1 {fmt(cx - rx)},{fmt(cy + 4)}" fill="none" stroke="#000000" stroke-width="6" stroke-linecap="round" opacity="0.2"/>'
    front = f'<path d="M{fmt(cx + rx)},{fmt(cy)} A{rx},{ry} 0 0 1 {fmt(cx - rx)},{fmt(cy)}" fill="none" stroke="{ORANGE}" stroke-width="6" stroke-linecap="round"/>'
    a = math.radians(128)
    fx, fy = cx + rx * math.cos(a), cy + ry * math.sin(a)
    rider = g(flyer_art("bird"), f"translate({fmt(fx)},{fmt(fy)}) rotate(16) scale(0.72) translate(-24,-24)")
    body = "\n".join([back, shadow, outline, face, front_shadow, front, rider])
    write("spr_logo", w, h, [body], (w / 2, h / 2))


def studio_name():
    """The maker's name, as the release's configuration gives it to the
    credits text, so the splash and the credits name the same studio."""
    with open(os.path.join(ROOT, "config.json")) as f:
        return json.load(f)["maker_name"]


def name_lines(font, name, size, width):
    """The name on one line if it fits `width` at `size` px, else broken at
    the space that balances the two lines best."""
    if truetype.text_width(font, name, size) <= width or " " not in name:
        return [name]
    spaces = [i for i, ch in enumerate(name) if ch == " "]
    best = min(spaces, key=lambda i: max(truetype.text_width(font, name[:i], size),
                                         truetype.text_width(font, name[i + 1:], size)))
    return [name[:best], name[best + 1:]]


def make_studio_logo():
    w, h = 256, 160
    plate = f"""<rect x="4" y="10" width="248" height="146" rx="28" fill="{SLATE_LIP}"/>
<rect x="4" y="4" width="248" height="146" rx="28" fill="{SLATE}"/>"""
    cx, cy, r = 128, 42, 22
    emblem = f"""<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#ffffff" stroke-width="7"/>
<circle cx="{cx}" cy="{cy}" r="8" fill="{ORANGE}"/>
<circle cx="{fmt(cx + r * 0.707)}" cy="{fmt(cy - r * 0.707)}" r="7" fill="{ORANGE}" stroke="{SLATE}" stroke-width="3"/>"""
    # The name in the title font, white with a soft drop, fitted to the plate.
    font = truetype.TrueTypeFont(os.path.join(ROOT, "fonts", "Comfortaa-Bold.ttf"))
    size, room = 26.0, 216.0
    lines = name_lines(font, studio_name(), size, room)
    size = min([size] + [size * room / truetype.text_width(font, line, size) for line in lines])
    leading = size * 1.12
    first = 104 if len(lines) == 1 else 96  # baselines below the emblem, centred in what is left
    shadow, face = [], []
    for k, line in enumerate(lines):
        x = (w - truetype.text_width(font, line, size)) / 2
        baseline = first + k * leading
        shadow.append(truetype.text_path(font, line, x, baseline + 2.5, size))
        face.append(truetype.text_path(font, line, x, baseline, size))
    letters = (f'<path d="{"".join(shadow)}" fill="{SLATE_LIP}"/>\n'
               f'<path d="{"".join(face)}" fill="#ffffff"/>')
    write("spr_studio_logo", w, h, [plate + "\n" + emblem + "\n" + letters], (w / 2, h / 2))


def main():
    os.makedirs(SPR, exist_ok=True)
    for f in os.listdir(SPR):
        if f.endswith(".svg"):
            os.remove(os.path.join(SPR, f))
    make_flyers()
    make_stickman()
    make_ring_pieces()
    make_gems()
    make_buttons()
    make_continue()
    make_replay()
    make_tweet()
    make_winner()
    make_stats_icons()
    make_mode_slots()
    make_logo()
    make_studio_logo()
    lines = ["{"]
    names = list(manifest)
    for i, name in enumerate(names):
        e = manifest[name]
        parts = [f'"size": {json.dumps(e["size"])}', f'"origin": {json.dumps([float(v) if v % 1 else int(v) for v in e["origin"]])}']
        body = [f'    {", ".join(parts)},', f'    "frames": {json.dumps(e["frames"])}']
        if "collision" in e:
            body[-1] += ","
            body.append(f'    "collision": {json.dumps(e["collision"])}')
        lines.append(f'  "{name}": {{')
        lines.extend(body)
        lines.append("  }" + ("," if i < len(names) - 1 else ""))
    lines.append("}")
    with open(os.path.join(ROOT, "sprites.json"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(manifest)} sprites")


if __name__ == "__main__":
    main()
