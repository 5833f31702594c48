#!/usr/bin/env bash
# Builds the Debian package in its own Release tree and prints its path, and nothing else, on
# standard output: build/package/pipkings_<version>_<arch>.deb. The installer and the build
# talk on standard error.
#
# The same as `cpack -G DEB` in any Release tree (cmake/packaging.cmake), built with Debian's
# build flags, hardening included.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package
{
  scripts/deps.sh --package
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  rm -f "$build"/pipkings_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
} >&2
ls "$build"/pipkings_*.deb
