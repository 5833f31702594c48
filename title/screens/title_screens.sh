#!/bin/sh
# Pictures of the title's panels and of tutorial pages in English and Japanese, from the real
# renderer, offscreen.
#
#   title/screens/title_screens.sh [OUT_DIR] [WxH] [ja|en]     (default build/screens/title, 540x960, en)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screens/title}
size=${2:-540x960}
lang=${3:-en}
build=$top/build/title-screens
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPKINGS_TESTS=OFF \
  -DPIPKINGS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j6 --target pipkings-title-screens >/dev/null
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/title/pipkings-title-screens" "$out" --size "$size" --lang "$lang"
