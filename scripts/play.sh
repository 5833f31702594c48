#!/usr/bin/env bash
# Builds the game and starts it. The installer and the build talk on standard error; standard
# output is the game's.
set -euo pipefail
cd "$(dirname "$0")/.."
{
  scripts/deps.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF
  cmake --build build/release -j"$(nproc)" --target pipkings
} >&2
exec build/release/app/pipkings
