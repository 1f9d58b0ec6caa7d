#!/usr/bin/env bash
# The game alone, as a package of it is built: configured without the server,
# the online client, the tests and the benchmarks, with every lookup of their
# libraries made to stop the configure; then built, and started headless
# with a services URL, which it can only decline.
#
#     tests/packaging/game_alone.sh SOURCE_DIR [JOBS] [WERROR] [CXX_COMPILER]
set -euo pipefail
source_dir=$1
jobs=${2:-4}
werror=${3:-OFF}
compiler=${4:-c++}
work=$(mktemp -d "${TMPDIR:-/tmp}/gyrelle-game-alone-XXXXXX")
trap 'rm -rf "$work"' EXIT

# find_package() takes a Find module on CMAKE_MODULE_PATH before CMake's own
# module or a package's config file, so each of these ends the configure.
mkdir "$work/modules"
for package in CURL OpenSSL SQLite3 GTest benchmark; do
  echo "message(FATAL_ERROR \"the game alone looked for ${package}\")" > "$work/modules/Find${package}.cmake"
done
# pkg-config, through a stand-in that notes and refuses the server's modules
# (a lookup that may fail would otherwise pass unseen).
real_pkg_config=$(command -v pkg-config)
cat > "$work/pkg-config" << EOF
#!/bin/sh
for argument; do
  case "\$argument" in
    cpp-httplib*|libpq*|icu-*|sqlite3*|openssl*|libssl*|libcrypto*|libcurl*)
      echo "the game alone looked for \$argument" >> "$work/looked-for.txt"
      exit 1 ;;
  esac
done
exec "$real_pkg_config" "\$@"
EOF
chmod +x "$work/pkg-config"

if ! cmake -S "$source_dir" -B "$work/build" -DCMAKE_CXX_COMPILER="$compiler" -DGYRELLE_WERROR="$werror" \
  -DGYRELLE_BUILD_SERVER=OFF -DGYRELLE_BUILD_ONLINE_CLIENT=OFF -DGYRELLE_BUILD_TESTS=OFF -DGYRELLE_BUILD_BENCH=OFF \
  -DCMAKE_MODULE_PATH="$work/modules" -DPKG_CONFIG_EXECUTABLE="$work/pkg-config" > "$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  exit 1
fi
if [ -e "$work/looked-for.txt" ]; then
  cat "$work/looked-for.txt" >&2
  exit 1
fi
if ! cmake --build "$work/build" -j "$jobs" --target gyrelle > "$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi

if readelf -d "$work/build/gyrelle" | grep -E 'NEEDED.*(curl|ssl|crypto|pq|sqlite|icu)' >&2; then
  echo "the game alone links the libraries above" >&2
  exit 1
fi

if ! "$work/build/gyrelle" --headless --frames 60 --data-dir "$work/data" --services-url http://127.0.0.1:9 \
  > "$work/run.log" 2>&1; then
  cat "$work/run.log" >&2
  exit 1
fi
if ! grep -q "no online client" "$work/run.log"; then
  echo "the game without its online client did not say it keeps the local services:" >&2
  cat "$work/run.log" >&2
  exit 1
fi
echo "the game alone configured without the server's libraries, built, and ran"
