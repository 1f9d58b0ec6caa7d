#!/usr/bin/env bash
# Plants one forbidden include at a time in a copy of the source tree and
# checks that the layering check fails and names the planted file. The copy
# as it is must pass, so each failure is the plant's own.
# Usage: planted_includes.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
check=$source_dir/scripts/check-layering.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The planted file, and the line put in it.
cases=(
  'src/replay/planted.cpp|#include "game/player.h"'
  'src/replay/planted.cpp|#include "app/options.h"'
  'src/replay/planted.cpp|#include "core/identifiers.h"'
  'src/replay/planted.cpp|#include "runtime/phone/local_services.h"'
  'src/runtime/planted.cpp|#include "backends/sdl/window.h"'
  'src/runtime/planted.cpp|#include "replay/replay.h"'
  'src/server/planted.cpp|#include "app/run.h"'
  'src/server/planted.cpp|#include "game/player.h"'
  'src/server/planted.cpp|#include "runtime/phone/local_services.h"'
  'src/harness/planted.cpp|#include "app/frame_driver.h"'
  'src/game/planted.cpp|#include "runtime/phone/local_services.h"'
  'src/game/planted.cpp|#include "harness/autoplay.h"'
  'src/core/planted.cpp|#include "game/player.h"'
  'src/app/planted.cpp|#include <SDL.h>'
  'src/backends/web/planted.cpp|#include "backends/sdl/window.h"'
)

cp -r "$source_dir/src" "$work/src"
if ! out=$("$check" "$work" 2>&1); then
  echo "the unplanted copy fails already:"
  echo "$out"
  exit 1
fi

status=0
for c in "${cases[@]}"; do
  file=${c%%|*}
  line=${c#*|}
  echo "$line" >"$work/$file"
  if out=$("$check" "$work" 2>&1); then
    echo "not caught: $line in $file"
    status=1
  elif ! grep -qF "$file" <<<"$out"; then
    echo "caught without naming $file: $line"
    echo "$out"
    status=1
  fi
  rm "$work/$file"
done

# The app library (as the build lists it) reaches no backend.
echo '#include "backends/sdl/window.h"' >"$work/src/app/planted.cpp"
if out=$("$check" "$work" "$work/src/app/planted.cpp" 2>&1) || ! grep -qF "src/app/planted.cpp" <<<"$out"; then
  echo "not caught: the app library including a backend"
  status=1
fi

[ $status -eq 0 ] && echo "every planted include caught (${#cases[@]} + 1)"
exit $status
