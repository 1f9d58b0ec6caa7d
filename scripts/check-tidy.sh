#!/usr/bin/env bash
# Checks the desktop build's sources against .clang-tidy (likely bugs,
# needless copies and the naming rules),
# using the compile commands of a configured build folder.
#
#   scripts/check-tidy.sh BUILD_DIR [SOURCE_DIR]
#
# The browser backend and its entry points are left out: they compile only
# with emscripten's headers.
set -euo pipefail
build=$(realpath "${1:?usage: check-tidy.sh BUILD_DIR [SOURCE_DIR]}")
cd "${2:-$(dirname "$0")/..}"
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: no compile_commands.json in $build" >&2; exit 1; }
mapfile -t files < <(git ls-files 'src/*.cpp' 2>/dev/null || find src -name '*.cpp')
mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -vE '^src/backends/web/|^src/app/(web|node)_main\.cpp$')
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if run-clang-tidy -quiet -j "${JOBS:-4}" -p "$build" "${files[@]}" >"$out" 2>&1; then
  echo "check-tidy: ${#files[@]} files pass .clang-tidy's checks"
else
  grep -E 'error:|warning:' "$out" | sort -u || cat "$out"
  exit 1
fi
