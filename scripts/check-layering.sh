#!/usr/bin/env bash
# The layers the build relies on: only the desktop backend touches SDL, the
# runtime core knows nothing of the game, the game knows no backend, the
# browser backend shares nothing with the desktop one but through the runtime
# core, and the game's folders point one way:
#
#   app -> game -> screens -> ui -> services -> core -> platform
#                                           \-> fx ---^
#
# A folder may include its own headers and those of any folder below it;
# core and fx stand side by side and include neither each other.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
status=0
fail() { echo "layering: $1"; status=1; }

sdl=$(grep -rlE '#include[[:space:]]*[<"]SDL' src | grep -v '^src/platform/sdl/' || true)
[ -z "$sdl" ] || fail "SDL included outside src/platform/sdl: $sdl"

core=$(grep -lE '#include[[:space:]]*"(core|game|screens|ui|fx|services|app)/' src/platform/*.h src/platform/*.cpp || true)
[ -z "$core" ] || fail "the runtime core includes game code: $core"

backend=$(grep -rlE '#include[[:space:]]*"platform/(sdl|web)/' src/core src/game src/screens src/ui src/fx src/services || true)
[ -z "$backend" ] || fail "game code includes a backend: $backend"

web=$(grep -rlE '#include[[:space:]]*"platform/sdl/' src/platform/web || true)
[ -z "$web" ] || fail "the browser backend includes the desktop one: $web"

# Each game folder and the folders it may include besides its own.
declare -A below=(
  [app]="game screens ui services core fx platform"
  [game]="screens ui services core fx platform"
  [screens]="ui services core fx platform"
  [ui]="services core fx platform"
  [services]="core fx platform"
  [core]="platform"
  [fx]="platform"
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
