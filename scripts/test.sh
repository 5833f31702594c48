#!/usr/bin/env bash
# Builds everything with the sanitizers on and runs every test, the Debian package's from
# build to purge included (scripts/package_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPIPKINGS_SANITIZE=ON
cmake --build build/test -j"$(nproc)"
scripts/package_test.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
