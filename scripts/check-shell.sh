#!/usr/bin/env bash
# Checks every shell script in the repository with shellcheck: the ones in
# scripts/, .ci/run, the fuzz and benchmark runners, and any other file that
# starts with a shell's #! line.
#
#   scripts/check-shell.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
scripts=()
while IFS= read -r f; do
  [ -f "$f" ] && head -n 1 "$f" | grep -qE '^#!.*[/ ](ba|da)?sh\b' && scripts+=("$f")
done < <(git ls-files 2>/dev/null || find . -path ./build -prune -o -path '*/node_modules' -prune -o -type f -print)
if shellcheck "${scripts[@]}"; then
  echo "check-shell: ${#scripts[@]} scripts pass shellcheck"
else
  echo "check-shell: fix the findings above" >&2
  exit 1
fi
