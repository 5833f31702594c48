#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers on) in
# build/fuzz and fuzzes each one in turn.
#
#   scripts/fuzz.sh [seconds per target, default 60] [extra libFuzzer flags...]
#
# The seed corpus in fuzz/corpus/<target>/ is read, never written; inputs that reach new code
# collect in build/fuzz/corpus/<target>/. A crash or failed check leaves its input in
# build/fuzz/artifacts/<target>/ and makes the script exit 1: copy it into fuzz/corpus/<target>/
# so that the corpus replay in the test command keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

{
  scripts/deps.sh --fuzz
  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIPKINGS_FUZZ=ON -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF -DPIPKINGS_SDL=OFF
  cmake --build build/fuzz -j"$(nproc)" \
    --target fuzz_board_code fuzz_match_state fuzz_save_store fuzz_wire_message
} >&2

# The save-file target writes a file per input: keep that in memory when we can.
if [[ -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

status=0
for target in board_code match_state save_store wire_message; do
  work="build/fuzz/corpus/$target"
  artifacts="build/fuzz/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -dict="fuzz/$target.dict" -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" \
      "$work" "fuzz/corpus/$target"; then
    echo "== fuzz_$target: failure, input kept in $artifacts/" >&2
    status=1
  fi
done
exit "$status"
