#!/usr/bin/env bash
# Builds the Debian package in its own Release tree and prints its path, and nothing else, on
# standard output: build/package/pipkings_<version>_<arch>.deb. The installer and the build
# talk on standard error.
#
#   scripts/package.sh [--with-tests]
#
# --with-tests also builds the tests and benchmarks in the same tree (built, not run), so that
# the Release build with its tests is proven to compile without a second Release tree. The
# package is the same either way: tests and benchmarks install nothing.
#
# The same as `cpack -G DEB` in any Release tree (cmake/packaging.cmake), built with Debian's
# build flags, hardening included.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
deps=(--package)
case "${1:-}" in
  "") ;;
  --with-tests) tests=ON; deps+=(--test) ;;
  *) sed -n '2,10s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac
build=build/package
{
  scripts/deps.sh "${deps[@]}"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=$tests -DPIPKINGS_BENCHMARKS=$tests \
    -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  rm -f "$build"/pipkings_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
} >&2
ls "$build"/pipkings_*.deb
