#!/usr/bin/env bash
# Makes the README's screenshots, docs/screenshots/*.png, by playing the real
# game through the headless harness with a fixed seed, clock and save, and
# the input scripts in scripts/screenshots/. Each shot is checked against the
# game's state at that frame, so a script that no longer gets where it should
# stops here instead of leaving a wrong picture.
#
#   scripts/screenshots.sh [BINARY]           BINARY defaults to build/release/gyrelle
#   scripts/screenshots.sh --refly [BINARY]   first find the flights anew (see fly.py),
#                                             after a change to the flyers or the waves
#
# `make screenshots` builds the release binary and runs the first form.
set -euo pipefail
cd "$(dirname "$0")/.."

refly=0
if [ "${1:-}" = "--refly" ]; then refly=1; shift; fi
binary=$(realpath "${1:-build/release/gyrelle}")
here=scripts/screenshots
out=docs/screenshots
[ -x "$binary" ] || { echo "screenshots.sh: no game binary at $binary (run make release)" >&2; exit 1; }

# The same start for every shot: a player with some gems and every mode bought.
game_options=(--seed 7 --now 2026-12-22T18:00:00)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_data() {
  rm -rf "$work/data" && mkdir -p "$work/data"
  cp "$here/progress.json" "$work/data/gyrelle.json"
}

# name | input script | frame | what must hold at that frame | more game options
#   scene=NAME  the current scene      flying=N  N flyers, all in flight
#   has=KIND    an entity of the kind  lacks=KIND  none of the kind
shots=(
  "splash     |               | 75   | scene=ro_int has=studio_logo |"
  "menu       |               | 300  | scene=ro_menu has=mode_changer |"
  "plane      | plane.in      | 1140 | scene=ro_game flying=1 has=block |"
  "bird       | bird.in       | 1100 | scene=ro_game flying=1 has=block | --seed 11"
  "zigzag     | zigzag.in     | 1000 | scene=ro_game flying=1 has=block | --seed 42"
  "end_of_run | end_of_run.in | 1180 | scene=ro_game has=your_score has=continue_button |"
  "continue   | continue.in   | 1225 | scene=ro_game has=player has=stickman lacks=continue_button |"
  "match      | match.in      | 1040 | scene=ro_game flying=2 |"
  "credits    | credits.in    | 400  | scene=ro_credits has=credits |"
  "phone      |               | 300  | scene=ro_menu | --os android --display 720x1560"
)

check() {  # dump file, expectations
  python3 - "$1" "$2" <<'PY'
import json, sys
state = json.loads(open(sys.argv[1]).read().splitlines()[-1])
kinds = [e["kind"] for e in state["entities"]]
failed = []
for term in sys.argv[2].split():
    key, value = term.split("=")
    if key == "scene" and state["scene"] != value:
        failed.append(f"the scene is {state['scene']}, not {value}")
    elif key == "has" and value not in kinds:
        failed.append(f"no {value}")
    elif key == "lacks" and value in kinds:
        failed.append(f"a {value} is there")
    elif key == "flying":
        flying = [e for e in state["entities"] if e["kind"] == "player" and e["fields"].get("active") == 1]
        if len(flying) != int(value) or "player_dead" in kinds:
            failed.append(f"{len(flying)} flyers in flight, not {value}")
if failed:
    sys.exit("; ".join(failed))
PY
}

# --refly: each flight script's "# fly:" line says what fly.py searches for.
if [ "$refly" = 1 ]; then
  for row in "${shots[@]}"; do
    IFS='|' read -r name input frame expect extra <<< "$row"
    read -r input <<< "$input"
    fly=$( [ -n "$input" ] && sed -n 's/^# fly: //p' "$here/$input" )
    [ -n "$fly" ] || continue
    fresh_data
    # shellcheck disable=SC2086,SC2206  # the fly line and the extras are lists of words
    "$here/fly.py" "$binary" "$here/$input" $fly --data "$work/data" -- "${game_options[@]}" $extra
  done
fi

mkdir -p "$out"
status=0
for row in "${shots[@]}"; do
  IFS='|' read -r name input frame expect extra <<< "$row"
  read -r name <<< "$name"; read -r input <<< "$input"; read -r frame <<< "$frame"
  fresh_data
  args=(--headless --frames "$frame" --data-dir "$work/data" "${game_options[@]}"
        --dump "$work/state.jsonl" --screenshot "$work/shot.png")
  [ -n "$input" ] && args+=(--input "$here/$input")
  # shellcheck disable=SC2206  # the extra options are a list of words
  args+=($extra)
  if ! "$binary" "${args[@]}" > "$work/log.txt" 2>&1; then
    echo "screenshots.sh: $name: the game failed:" >&2; cat "$work/log.txt" >&2; status=1; continue
  fi
  if ! why=$(check "$work/state.jsonl" "$expect" 2>&1); then
    echo "screenshots.sh: $name: at frame $frame $why; fix $here/${input:-the table}" \
         "(for a flight, try scripts/screenshots.sh --refly)" >&2
    status=1; continue
  fi
  mv "$work/shot.png" "$out/$name.png"
  echo "$out/$name.png"
done
exit $status
