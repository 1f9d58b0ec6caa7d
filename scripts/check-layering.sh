#!/usr/bin/env bash
# The layers the build relies on: only the desktop backend touches SDL, the
# runtime core knows nothing of the game, the game knows no backend and no
# local stand-in of the phone's services, the browser backend shares nothing
# with the desktop one but through the runtime core, the app library needs
# no backend (only the programs' own files reach one), and the folders point
# one way:
#
#   app -> game -> screens -> ui -> services -> core -> platform
#    \                                     \-> fx ---^    ^
#     \-> platform_local ---------------------------------/
#
# A folder may include its own headers and those of any folder below it;
# core and fx stand side by side and include neither each other.
set -euo pipefail
# Usage: check-layering.sh [SOURCE_DIR [APP_LIBRARY_SOURCE...]]
cd "${1:-$(dirname "$0")/..}"
status=0
fail() { echo "layering: $1"; status=1; }

sdl=$(grep -rlE '#include[[:space:]]*[<"]SDL' src | grep -v '^src/platform/sdl/' || true)
[ -z "$sdl" ] || fail "SDL included outside src/platform/sdl: $sdl"

core=$(grep -lE '#include[[:space:]]*"(core|game|screens|ui|fx|services|app|platform_local)/' src/platform/*.h src/platform/*.cpp || true)
[ -z "$core" ] || fail "the runtime core includes game code or the local services: $core"

backend=$(grep -rlE '#include[[:space:]]*"platform/(sdl|web)/' src/core src/game src/screens src/ui src/fx src/services src/platform_local || true)
[ -z "$backend" ] || fail "game code or the local services include a backend: $backend"

# The app library's sources as the build lists them (the test passes them): no
# backend; only the programs' own files, which join their executables, reach one.
for file in "${@:2}"; do
  if grep -qE '#include[[:space:]]*"platform/(sdl|web)/' "$file"; then
    fail "${file#"$PWD"/} is in the app library and includes a backend"
  fi
done

# Each game folder and the folders it may include besides its own.
declare -A below=(
  [app]="game screens ui services core fx platform_local platform"
  [game]="screens ui services core fx platform"
  [screens]="ui services core fx platform"
  [ui]="services core fx platform"
  [services]="core fx platform"
  [core]="platform"
  [fx]="platform"
  [platform_local]="platform"
)
for layer in "${!below[@]}"; do
  [ -d "src/$layer" ] || fail "no folder src/$layer"
  allowed="$layer ${below[$layer]}"
  while IFS=: read -r file _ line; do
    folder=$(sed -E 's/.*#include[[:space:]]*"([a-z_]+)\/.*/\1/' <<<"$line")
    case " $allowed " in
      *" $folder "*) ;;
      *) fail "$file includes $folder/, which is not below $layer/" ;;
    esac
  done < <(grep -rnE '#include[[:space:]]*"[a-z_]+/' "src/$layer" || true)
done

[ $status -eq 0 ] && echo "layering: ok"
exit $status
