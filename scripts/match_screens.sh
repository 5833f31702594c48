#!/bin/sh
# Pictures of the match screen from the real renderer, offscreen: a selection with its range,
# an opposing range with the texts turned for 2P, the game-set banner and both result screens.
#
#   scripts/match_screens.sh [OUT_DIR] [WxH] [ja|en]     (default build/screens/match, 540x960, en)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/screens/match}
size=${2:-540x960}
lang=${3:-en}
build=$top/build/match-screens
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPKINGS_TESTS=OFF \
  -DPIPKINGS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target pipkings-match-screens >/dev/null
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/match/pipkings-match-screens" "$out" --size "$size" --lang "$lang"
