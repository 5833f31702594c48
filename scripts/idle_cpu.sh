#!/usr/bin/env bash
# The game idle on its title in a real window under Xvfb: the CPU it takes (per cent of one
# core, every thread counted, from 5 s after the start for SECONDS more) and its peak memory
# (resident set), from the kernel's own accounting in /proc.
#
#   scripts/idle_cpu.sh [GAME] [SECONDS]    (default build/rel/app/pipkings, 15)
set -euo pipefail
game=${1:-build/rel/app/pipkings}
seconds=${2:-15}
[ -x "$game" ] || { echo "idle_cpu: no game at $game (build it first)" >&2; exit 2; }
home=$(mktemp -d)  # a fresh save folder, so every run starts on the same title
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/.local/share SDL_AUDIODRIVER=dummy GAME=$game SECONDS_=$seconds \
  xvfb-run -a -s "-screen 0 540x960x24" bash -c '
    "$GAME" 2>/dev/null &
    p=$!
    ticks() { awk "{print \$14 + \$15}" /proc/$p/stat; }
    sleep 5
    t0=$(ticks); s0=$(date +%s.%N)
    sleep "$SECONDS_"
    t1=$(ticks); s1=$(date +%s.%N)
    peak=$(awk "/VmHWM/ {print \$2}" /proc/$p/status)
    kill -TERM $p; wait $p || true
    awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s0="$s0" -v s1="$s1" -v peak="$peak" -v n="$SECONDS_" \
      "BEGIN { printf \"idle on the title: %.1f %% of one core over %d s; peak memory %.1f MB\\n\", 100 * t / hz / (s1 - s0), n, peak / 1024 }"'
