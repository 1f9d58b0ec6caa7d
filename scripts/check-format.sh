#!/usr/bin/env bash
# Checks that every C++ source and header in the repository follows
# .clang-format. With --fix, formats them in place instead.
#
#   scripts/check-format.sh [--fix] [SOURCE_DIR]
#
# The formatting rules depend on clang-format's version; Debian 12's (14) is
# the one the tree is formatted with.
set -euo pipefail
fix=false
[ "${1:-}" = "--fix" ] && { fix=true; shift; }
cd "${1:-$(dirname "$0")/..}"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
if $fix; then
  # Twice: a few layouts (long brace initialisers) settle only on a second pass.
  clang-format -i "${files[@]}"
  clang-format -i "${files[@]}"
  echo "check-format: formatted ${#files[@]} files"
elif out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "check-format: ${#files[@]} files follow .clang-format"
else
  printf '%s\n' "$out" | grep -E '^[^ ].*: error:' | cut -d: -f1 | sort -u | sed 's/^/  needs formatting: /'
  echo "check-format: run 'make format' to format them" >&2
  exit 1
fi
