#!/usr/bin/env bash
# The layers the build relies on: only the desktop backend touches SDL, the
# runtime knows nothing of the game and includes no backend, the game and
# the server know no backend and none of the local stand-ins of the phone's
# services (only their interfaces, runtime/phone/services.h and
# achievement_progress.h), the two backends share nothing but through the
# runtime, the app library needs no backend (only the programs' own files
# reach one), and the folders point one way:
#
#   app -> harness -> game -> screens -> ui -> services -> core -> replay -> runtime <- backends
#                                                      \-> fx ------------------^
#   server -> core, replay, runtime, and of the app its session builder
#
# A folder may include its own headers and those of any folder below it;
# core and fx stand side by side and include neither each other. Recorded
# sessions (replay/) are the runtime's alone, so the server reads and cuts
# them without the game's code.
set -euo pipefail
# Usage: check-layering.sh [SOURCE_DIR [APP_LIBRARY_SOURCE...]]
cd "${1:-$(dirname "$0")/..}"
status=0
fail() { echo "layering: $1"; status=1; }

sdl=$(grep -rlE '#include[[:space:]]*[<"]SDL' src | grep -v '^src/backends/sdl/' || true)
[ -z "$sdl" ] || fail "SDL included outside src/backends/sdl: $sdl"

runtime=$(grep -rlE '#include[[:space:]]*"(core|game|screens|ui|fx|services|replay|harness|app|server|backends)/' src/runtime || true)
[ -z "$runtime" ] || fail "the runtime includes game code or a backend: $runtime"

backend=$(grep -rlE '#include[[:space:]]*"backends/' src/core src/game src/screens src/ui src/fx src/services src/replay src/harness src/server || true)
[ -z "$backend" ] || fail "game code includes a backend: $backend"

stand_in=$(grep -rnE '#include[[:space:]]*"runtime/phone/' src/core src/game src/screens src/ui src/fx src/services src/replay src/server |
  grep -vE '"runtime/phone/(services|achievement_progress)\.h"' | cut -d: -f1 | sort -u || true)
[ -z "$stand_in" ] || fail "game or server code includes a local stand-in of the phone's services: $stand_in"

crossed=$( (grep -rlE '#include[[:space:]]*"backends/web/' src/backends/sdl || true; grep -rlE '#include[[:space:]]*"backends/sdl/' src/backends/web || true) )
[ -z "$crossed" ] || fail "a backend includes the other: $crossed"

# The app library's sources as the build lists them (the test passes them): no
# backend; only the programs' own files, which join their executables, reach one.
for file in "${@:2}"; do
  if grep -qE '#include[[:space:]]*"backends/' "$file"; then
    fail "${file#"$PWD"/} is in the app library and includes a backend"
  fi
done

# Each game folder and the folders it may include besides its own.
declare -A below=(
  [app]="harness game screens ui services core fx replay runtime backends"
  [harness]="game screens ui services core fx replay runtime"
  [game]="screens ui services core fx replay runtime"
  [screens]="ui services core fx replay runtime"
  [ui]="services core fx replay runtime"
  [services]="core fx replay runtime"
  [core]="replay runtime"
  [fx]="runtime"
  [replay]="runtime"
  [server]="core replay runtime"
)
# Of the app, the server reads only the session builder, which puts a
# session together for its re-run exactly as the front ends do.
server_app_headers="session.h"
for layer in "${!below[@]}"; do
  [ -d "src/$layer" ] || fail "no folder src/$layer"
  allowed="$layer ${below[$layer]}"
  while IFS=: read -r file _ line; do
    [[ $line =~ \#include[[:space:]]*\"([a-z_]+)/([^\"]*) ]] || continue
    folder=${BASH_REMATCH[1]}
    if [ "$layer" = server ] && [ "$folder" = app ]; then
      header=${BASH_REMATCH[2]}
      case " $server_app_headers " in
        *" $header "*) ;;
        *) fail "$file includes app/$header; the server takes nothing of the app but its session builder" ;;
      esac
      continue
    fi
    case " $allowed " in
      *" $folder "*) ;;
      *) fail "$file includes $folder/, which is not below $layer/" ;;
    esac
  done < <(grep -rnE '#include[[:space:]]*"[a-z_]+/' "src/$layer" || true)
done

[ $status -eq 0 ] && echo "layering: ok"
exit $status
