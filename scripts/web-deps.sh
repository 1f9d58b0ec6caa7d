#!/usr/bin/env bash
# The Debian packages of the web build (`build`) and of its browser tests
# (`test`): installs the missing ones when run as root, otherwise prints
# the one command to run and fails.
# Usage: web-deps.sh build|test
set -euo pipefail

packages=(emscripten vorbis-tools python3-fonttools python3-brotli librsvg2-bin nlohmann-json3-dev googletest cmake make)
# Node and npm may come from elsewhere than Debian (NodeSource, nvm): the
# commands count, not the packages.
commands=()
case "${1:-build}" in
  build) ;;
  test) commands+=(chromium:chromium node:nodejs npm:npm) ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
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
else
  echo "The web build needs these Debian packages, which are not installed:" >&2
  echo "    sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "Run that line, then run make again." >&2
  exit 1
fi
