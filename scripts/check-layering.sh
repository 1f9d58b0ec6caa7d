#!/usr/bin/env bash
# The layers the build relies on: only the desktop backend touches SDL, the
# runtime core knows nothing of the game, and the game knows no backend.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
status=0
fail() { echo "layering: $1"; status=1; }

sdl=$(grep -rlE '#include[[:space:]]*[<"]SDL' src | grep -v '^src/platform/sdl/' || true)
[ -z "$sdl" ] || fail "SDL included outside src/platform/sdl: $sdl"

core=$(grep -lE '#include[[:space:]]*"(core|game|screens|fx|services|app)/' src/platform/*.h src/platform/*.cpp || true)
[ -z "$core" ] || fail "the runtime core includes game code: $core"

backend=$(grep -rlE '#include[[:space:]]*"platform/(sdl|web)/' src/core src/game src/screens src/fx src/services || true)
[ -z "$backend" ] || fail "game code includes a backend: $backend"

[ $status -eq 0 ] && echo "layering: ok"
exit $status
