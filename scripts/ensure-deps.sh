#!/usr/bin/env bash
# Makes sure what one part of the work needs is installed: installs the
# missing Debian packages when run as root, otherwise prints the one
# command to run (and fails, unless the part can do without them).
#
#     scripts/ensure-deps.sh [SET]
#
#   game      the game alone, with its online client: what `make play` and
#             `make install` build
#   desktop   (the default) the game, the services' server, their tests and benchmarks
#   postgresql  the PostgreSQL server programs the server's tests start
#   test      the validators the install tests use for the desktop entry and
#             metainfo, and the X server and utilities the window's tests
#             look at it with (optional: those checks are skipped without them)
#   web       the browser build
#   web-test  the browser build's tests: node, npm, Chromium, WebKitGTK's
#             WebDriver and MiniBrowser under Xvfb, and Firefox ESR
#   fuzz      clang and its fuzzer runtime
#   style     clang-format, clang-tidy and shellcheck, which check the sources'
#             layout, names and likely bugs, and the shell scripts
set -euo pipefail

set_name=${1:-desktop}
[ "$set_name" = "--test" ] && set_name="test"  # the older spelling
packages=()
# Tools that may come from elsewhere than Debian (NodeSource, nvm, a newer
# clang): the command counts, not the package. Each is COMMAND:PACKAGE.
commands=()
optional=false
# The game's own (the last for its online client, GYRELLE_BUILD_ONLINE_CLIENT),
# the server's (GYRELLE_BUILD_SERVER), and the tests' and benchmarks'.
game_packages=(cmake g++ make pkg-config
               libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev nlohmann-json3-dev
               libcurl4-openssl-dev)
server_packages=(libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev libicu-dev)
check_packages=(libgtest-dev libgmock-dev libbenchmark-dev)
case "$set_name" in
  game)
    what="The game needs"
    packages=("${game_packages[@]}") ;;
  desktop)
    what="Gyrelle needs"
    packages=("${game_packages[@]}" "${server_packages[@]}" "${check_packages[@]}") ;;
  postgresql)
    what="The server's PostgreSQL tests are skipped until you install"
    packages=(postgresql)
    optional=true ;;
  test)
    what="The desktop entry, metainfo and window checks are skipped until you install"
    packages=(appstream desktop-file-utils xvfb x11-utils)
    optional=true ;;
  web)
    what="The web build needs"
    packages=(emscripten vorbis-tools lame binaryen esbuild python3-fonttools python3-brotli librsvg2-bin
              nlohmann-json3-dev googletest cmake make) ;;
  web-test)
    what="The web build's tests need"
    packages=(webkit2gtk-driver xvfb firefox-esr)
    commands=(chromium:chromium node:nodejs npm:npm) ;;
  style)
    what="The style checks need"
    packages=(clang-format clang-tidy shellcheck) ;;
  fuzz)
    what="make fuzz needs"
    packages=(libclang-rt-dev)
    commands=(clang++:clang) ;;
  *)
    echo "usage: $0 [game|desktop|postgresql|test|web|web-test|style|fuzz]" >&2
    exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
for c in "${commands[@]}"; do
  command -v "${c%%:*}" > /dev/null || missing+=("${c##*:}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif $optional; then
  echo "Note: $what:" >&2
  echo "    sudo apt-get install --no-install-recommends ${missing[*]}" >&2
else
  echo "$what these Debian packages, which are not installed:" >&2
  echo "    sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "Run that line, then run make again." >&2
  exit 1
fi
