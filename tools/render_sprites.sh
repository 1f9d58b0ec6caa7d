#!/usr/bin/env bash
# Renders every sprite frame listed in assets/sprites.json to PNG and builds
# contact sheets to look at: one on mid grey, one on the plane ground colour
# (white sprites and the buttons as the menu shows them), and one with each
# sprite's origin (red cross) and collision shapes (cyan) drawn over it.
# It also checks that every listed file exists and that each SVG's
# width, height and viewBox match the manifest's size.
#
# Usage: tools/render_sprites.sh [output-folder] [zoom]
#   output-folder  default: a new temporary folder
#   zoom           default: 2 (the sheets show sprites at twice their size)
# Needs: rsvg-convert (librsvg2-bin), montage/convert (imagemagick), jq.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
assets="$here/assets"
manifest="$assets/sprites.json"
out="${1:-$(mktemp -d /tmp/gyrelle-sprites.XXXXXX)}"
zoom="${2:-2}"
font="DejaVu-Sans"

for tool in rsvg-convert montage convert jq; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
jq empty "$manifest"
mkdir -p "$out/png" "$out/grey" "$out/ground" "$out/debug"

faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }

# One line per frame: name, frame index, file, width, height, origin x, origin y.
while IFS=$'\t' read -r name frame file w h ox oy; do
    svg="$assets/$file"
    if [[ ! -f "$svg" ]]; then fault "$name frame $frame: $file does not exist"; continue; fi
    head="$(head -c 400 "$svg")"
    grep -q "width=\"$w\" height=\"$h\" viewBox=\"0 0 $w $h\"" <<<"$head" ||
        fault "$name frame $frame: SVG size differs from the manifest's $w x $h"
    tag="${name}_${frame}"
    png="$out/png/$tag.png"
    rsvg-convert -z "$zoom" -o "$png" "$svg"

    # Sheets: the sprite on mid grey and on the ground colour, labelled.
    label="$name"
    [[ "$(jq -r --arg n "$name" '.[$n].frames | length' "$manifest")" -gt 1 ]] && label="$name [$frame]"
    convert -background '#808080' "$png" -flatten -set label "$label" "$out/grey/$tag.png"
    convert -background 'rgb(90,144,0)' "$png" -flatten -set label "$label" "$out/ground/$tag.png"

    # Debug: origin cross and collision shapes (the whole rectangle when none is given).
    draw=()
    while IFS= read -r shape; do
        [[ -z "$shape" ]] && continue
        draw+=(-draw "$shape")
    done < <(jq -r --arg n "$name" --argjson z "$zoom" '
        .[$n] as $s |
        if ($s.collision // []) | length == 0 then
            "rectangle 0,0 \($s.size[0] * $z - 1),\($s.size[1] * $z - 1)"
        else
            $s.collision[] |
            if .circle then
                "circle \(.circle[0] * $z),\(.circle[1] * $z) \((.circle[0] + .circle[2]) * $z),\(.circle[1] * $z)"
            else
                "polygon " + ([.polygon[] | "\(.[0] * $z),\(.[1] * $z)"] | join(" "))
            end
        end' "$manifest")
    cx=$(jq -n "$ox * $zoom"); cy=$(jq -n "$oy * $zoom")
    convert -background '#808080' "$png" -flatten -fill none -stroke cyan -strokewidth 1 "${draw[@]}" \
        -stroke red -strokewidth 2 -draw "line $(jq -n "$cx - 6"),$cy $(jq -n "$cx + 6"),$cy" \
        -draw "line $cx,$(jq -n "$cy - 6") $cx,$(jq -n "$cy + 6")" \
        -set label "$label" "$out/debug/$tag.png"
done < <(jq -r 'to_entries[] | .key as $n | .value as $v | $v.frames | to_entries[]
       | [$n, .key, .value, $v.size[0], $v.size[1], $v.origin[0], $v.origin[1]] | @tsv' "$manifest")

# Every SVG in the sprites folder is some sprite's frame.
for f in "$assets"/sprites/*.svg; do
    jq -e --arg f "sprites/$(basename "$f")" '[.[].frames[]] | index($f) != null' "$manifest" >/dev/null ||
        fault "$(basename "$f") is in no sprite's frames"
done

# Collision polygons must be convex: the turns along the outline all go one way.
while IFS= read -r name; do
    fault "$name has a concave collision polygon"
done < <(jq -r 'to_entries[] | .key as $n | (.value.collision // [])[] | select(.polygon) | .polygon as $p
    | ($p | length) as $k
    | [range(0; $k) | $p[.] as $a | $p[(. + 1) % $k] as $b | $p[(. + 2) % $k] as $c
       | ($b[0] - $a[0]) * ($c[1] - $b[1]) - ($b[1] - $a[1]) * ($c[0] - $b[0])]
    | select((map(select(. > 0)) | length) > 0 and (map(select(. < 0)) | length) > 0) | $n' "$manifest")

for kind in grey ground debug; do
    montage "$out/$kind"/*.png -font "$font" -pointsize 11 -fill white -background '#3a3a3a' \
        -geometry '176x176>+8+8' -tile 8x "$out/sheet_$kind.png"
done

echo "sheets: $out/sheet_grey.png $out/sheet_ground.png $out/sheet_debug.png"
echo "frames: $out/png/"
if ((faults > 0)); then echo "$faults fault(s)" >&2; exit 1; fi
