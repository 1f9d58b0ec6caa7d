#!/usr/bin/env bash
# Records the replay test's runs again and writes their expected hashes:
# run this when the game's behaviour changes on purpose, look at what
# changed (git diff tests/replays), and commit the new files with the change.
#
#     tests/replays/record.sh [BUILD_DIR]     (default: build/debug)
#
# Each run of scenarios.txt is played by the autoplayer and recorded as
# NAME.replay; the recording is then played back, and the state hash of
# every tenth frame (and the last) goes into NAME.hashes. The recording run
# and its playback must agree frame for frame, or nothing is written.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/debug}
cmake --build "$build" --target gyrelle > /dev/null
game="$build/gyrelle"
here=tests/replays
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames_of() { sed -n 's/.*--frames \([0-9]*\).*/\1/p' <<< "$1"; }

while IFS='|' read -r name options plan files; do
  name=$(echo "$name" | xargs)
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  options=$(echo "$options" | xargs)
  plan=$(echo "$plan" | xargs)
  data="$work/$name-data"
  mkdir -p "$data"
  # The saves the run starts from.
  IFS=';' read -ra entries <<< "$(echo "$files" | sed 's/^ *//;s/ *$//')"
  for entry in "${entries[@]}"; do
    [ -z "$entry" ] && continue
    printf '%b' "${entry#*=}" > "$data/${entry%%=*}"
  done
  last=$(frames_of "$options")
  at=$(seq -s, 10 10 "$last"),$last
  # shellcheck disable=SC2086  # the options are words on purpose
  "$game" --headless $options --data-dir "$data" --autoplay-plan "$plan" \
    --record "$work/$name.replay" --dump "$work/$name.recorded.jsonl" --dump-at "$at" 2> "$work/$name.log"
  "$game" --headless --replay "$work/$name.replay" --dump "$work/$name.replayed.jsonl" --dump-at "$at"
  extract() { python3 -c 'import json,sys
for line in open(sys.argv[1]):
    d = json.loads(line)
    print(d["frame"], d["hash"], d["scene"])' "$1"; }
  if ! diff <(extract "$work/$name.recorded.jsonl") <(extract "$work/$name.replayed.jsonl") > "$work/$name.diff"; then
    echo "$name: the playback differs from the recorded run:" >&2
    head -5 "$work/$name.diff" >&2
    exit 1
  fi
  cp "$work/$name.replay" "$here/$name.replay"
  {
    echo "# The state hash of $name.replay at every tenth frame: FRAME HASH SCENE."
    echo "# Written by tests/replays/record.sh; do not edit by hand."
    extract "$work/$name.replayed.jsonl"
  } > "$here/$name.hashes"
  echo "recorded $name: $(grep -cv '^#' "$here/$name.replay") events, $last frames"
done < "$here/scenarios.txt"
