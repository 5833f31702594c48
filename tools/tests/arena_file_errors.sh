#!/usr/bin/env bash
# The arena meets the file system's errors: input it cannot read, output that cannot be written.
# Each is one line naming the reason on standard error and exit status 1, never a success.
#
#   tools/tests/arena_file_errors.sh PIPKINGS_ARENA
set -euo pipefail
arena="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/pk-arena-errors-XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "arena file errors: $*" >&2
  exit 1
}

# expect WHAT STATUS MESSAGE: the last run's status and its one line on standard error.
expect() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, expected $2"
  [ "$(cat "$work/err")" = "$3" ] || fail "$1: said '$(cat "$work/err")', expected '$3'"
}

run() {
  status=0
  "$@" 2>"$work/err" || status=$?
}

run "$arena" analyse <"$work" >/dev/null
expect "analyse from a folder" 1 "pipkings-arena analyse: cannot read the input (Is a directory)"
printf '5/5/5/5/5 w 0\n' >"$work/line"
run "$arena" analyse <"$work/line" >/dev/full
expect "analyse to a full disk" 1 "pipkings-arena analyse: cannot write the output (No space left on device)"
run "$arena" positions --count 100000 >/dev/full
expect "positions to a full disk" 1 "pipkings-arena positions: cannot write the output (No space left on device)"
run "$arena" match --white 0 --black 0 --games 2 >/dev/full
expect "match to a full disk" 1 "pipkings-arena match: cannot write the output (No space left on device)"
run "$arena" positions --count 3 >"$work/positions"
expect "positions to a file" 0 ""
echo "arena file errors: each said why and ended with status 1"
