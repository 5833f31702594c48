#!/usr/bin/env bash
# Builds the page (scripts/web.sh) and pipkings-server, then serves the game and its online
# rooms from this machine until Ctrl-C.
#
#   scripts/serve.sh [--address ADDR] [--port PORT] [server options...]
#
# By default only this machine can reach it (127.0.0.1). --address 0.0.0.0 lets phones and
# tablets on the same network open the game and play each other; it also lets anybody else on
# that network (a cafe's, a hotel's) reach the server. Other options go to pipkings-server
# (pipkings-server --help). The server's address is printed on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
address=127.0.0.1
port=8321
pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --address) address=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    -h|--help) sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 0 ;;
    *) pass+=("$1"); shift ;;
  esac
done

scripts/deps.sh >&2
scripts/web.sh >&2
build=build/serve
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF \
  -DPIPKINGS_SDL=OFF >&2
cmake --build "$build" -j"$(nproc)" --target pipkings-server >&2

if [ "$address" != 127.0.0.1 ] && [ "$address" != localhost ] && [ "$address" != ::1 ]; then
  echo "serve: listening on $address: every device that can reach this machine can open the game and play." >&2
  if [ "$address" = 0.0.0.0 ] && command -v hostname >/dev/null; then
    for ip in $(hostname -I 2>/dev/null); do
      case "$ip" in *:*) ;; *) echo "serve: on a phone on the same network, open http://$ip:$port/" >&2 ;; esac
    done
  fi
  echo "serve: a phone's browser gives the page sound and offline play only over HTTPS (--cert, --key)." >&2
fi
exec "$build/server/pipkings-server" --address "$address" --port "$port" --web build/web ${pass[@]+"${pass[@]}"}
