#!/bin/sh
# Every screen of the game at every window shape it is played in, in both languages, from the
# real renderer, offscreen, into one folder to look through: the title's panels, its online
# screens (VS PLAYER online, the room, the keypad), every tutorial page, the match (a held
# corner die, a roll at its top, ranges, the results, the dialog).
#
#   scripts/picture_set.sh [OUT_DIR]     (default build/pictures)
#
# Pictures are named SHAPE_SCREEN.png (the title's panels, the tutorial pages with their
# language) and SHAPE_LANGUAGE_SCREEN.png (the match), e.g. 844x390_tutorial_9_ja.png and
# 844x390_ja_gameset.png; figures.txt holds the board's and the controls' sizes at each shape.
# Prints the folder on standard output; progress goes to standard error.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/pictures}
build=$top/build/picture-set
shapes="390x844 844x390 768x1024 1024x768 1080x1080 1920x1080 2560x1080"

echo "picture_set: building the picture tools in $build" >&2
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPKINGS_TESTS=OFF \
  -DPIPKINGS_BENCHMARKS=OFF >&2
cmake --build "$build" -j"$(nproc)" --target pipkings-match-screens pipkings-title-screens >&2

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One run of a tool into the folder, each picture named with `prefix`.
shoot() {
  tool=$1 prefix=$2
  shift 2
  rm -rf "$work/shots"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/$tool" "$work/shots" "$@" >&2
  for picture in "$work/shots"/*.png; do
    mv "$picture" "$out/${prefix}_$(basename "$picture")"
  done
  sed "s/^/$prefix /" "$work/shots/figures.txt" >> "$out/figures.txt"
}
for shape in $shapes; do
  echo "picture_set: $shape" >&2
  # The title's four panels read the same in both languages; the tool shoots the online screens
  # and the tutorial in both.
  shoot title/pipkings-title-screens "$shape" --size "$shape"
  for lang in en ja; do
    shoot match/pipkings-match-screens "${shape}_$lang" --size "$shape" --lang "$lang"
  done
done
echo "$out"
