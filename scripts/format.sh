#!/usr/bin/env bash
# Formats every C++ file of the game with the house style (.clang-format).
#
#   scripts/format.sh           rewrites the files that are off the style
#   scripts/format.sh --check   changes nothing; lists them and fails when there are any
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || scripts/deps.sh --test
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
if ! $check; then
  clang-format -i "${files[@]}"
  exit 0
fi
off=()
for f in "${files[@]}"; do
  clang-format "$f" | cmp -s - "$f" || off+=("$f")
done
if [ ${#off[@]} -gt 0 ]; then
  echo "format.sh: off the house style (scripts/format.sh mends them):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
