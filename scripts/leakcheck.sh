#!/usr/bin/env bash
# Leak check: builds a plain Debug tree (valgrind and the sanitizers do not mix) and runs whole
# headless flows of the game under valgrind: the game walk (title, tutorial, a match to its
# result, the next level, back to the title) and a short input storm through every scene.
# Fails on a definite leak or on any memory error valgrind reports.
#
#   scripts/leakcheck.sh                  # STORM_EVENTS=300 by default
#   STORM_EVENTS=2000 scripts/leakcheck.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v valgrind >/dev/null; then
  echo "leakcheck: valgrind is not installed (Debian: apt-get install valgrind)" >&2
  exit 2
fi
build=build/leakcheck
{
  scripts/deps.sh --test
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPIPKINGS_SANITIZE=OFF -DPIPKINGS_SDL=OFF \
    -DPIPKINGS_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target game_walk_tests pipkings-storm
} >&2

vg=(valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1)
echo "== game walk under valgrind"
"${vg[@]}" "$build/tutorial/tests/game_walk_tests" --gtest_filter='GameWalkTest.*'
echo "== input storm under valgrind"
"${vg[@]}" "$build/storm/pipkings-storm" --events "${STORM_EVENTS:-300}" --seed 1 --quiet
echo "leakcheck: no definite leaks, no memory errors"
