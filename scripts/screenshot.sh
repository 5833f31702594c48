#!/usr/bin/env bash
# Builds the game and saves a PNG of what it shows after N frames, offscreen (no display needed).
#
#   scripts/screenshot.sh [OUT.png] [FRAMES] [SCENE] [--size WxH] [--tap X,Y@FRAME]... [--lang ja|en]
#
# FRAMES advance by 1/60 s (default 90). Taps are left clicks at picture pixels (top-left
# origin) before the given frame, e.g. --tap 270,600@30 to press a button. The shot runs on
# SDL's offscreen video driver with Mesa's software renderer and a fresh save folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshot.png}"
shift || true
cmake -S . -B build/shot -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF >/dev/null
cmake --build build/shot -j"$(nproc)" --target pipkings-shot >/dev/null
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/shot/app/pipkings-shot "$out" "$@"
