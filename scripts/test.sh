#!/usr/bin/env bash
# Checks the house style (scripts/format.sh), builds everything with the sanitizers on and runs
# every test, the Debian package's from build to purge included (scripts/package_test.sh, whose
# Release tree also builds the tests and benchmarks, so that combination always compiles), then
# builds the browser version and plays it in headless Chromium. A clang tree is built too, not
# run, so that the game keeps building with both compilers: clang 14 lacks pieces of C++20 that
# GCC 12 has.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
scripts/format.sh --check
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPIPKINGS_SANITIZE=ON
cmake --build build/test -j"$(nproc)"
cmake -S . -B build/clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/clang -j"$(nproc)" >/dev/null
scripts/package_test.sh --with-tests
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
# The game in a browser: the web build, played in headless Chromium.
scripts/web.sh --test
