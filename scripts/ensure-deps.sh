#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed: installs the
# missing ones when run as root, otherwise prints the one command to run.
# With --test it checks the test suite's extra tools instead.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
)
# --test: also the validators of the desktop entry and the metainfo (small;
# the install tests skip those checks when they are missing).
if [ "${1:-}" = "--test" ]; then
  packages=(appstream desktop-file-utils)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ "${1:-}" = "--test" ]; then
  echo "Note: the desktop entry and metainfo checks are skipped until you run:" >&2
  echo "    sudo apt-get install ${missing[*]}" >&2
else
  echo "Gyrelle needs these Debian packages, which are not installed:" >&2
  echo "    sudo apt-get install ${missing[*]}" >&2
  echo "Run that line, then run make again." >&2
  exit 1
fi
