#!/usr/bin/env bash
# Runs a command as its first run on a new machine goes: the installer (scripts/deps.sh) finds
# none of the packages it asks about, so each of its steps runs apt-get update and apt-get
# install and prints all they print. Whatever else asks dpkg-query (scripts/web.sh reads package
# versions, the package test whether pipkings is installed) hears the truth. What the machine
# has stays as it is: apt-get skips a package that is there.
#
#   scripts/fresh_machine.sh COMMAND [ARGS...]     e.g. scripts/fresh_machine.sh scripts/test.sh
#
# Fails when the command fails, or when the installer never asked (then the run proved nothing).
set -euo pipefail
if [ $# -eq 0 ]; then sed -n '2,10s/^# \{0,1\}//p' "$0" >&2; exit 2; fi
deps=$(cd "$(dirname "$0")" && pwd)/deps.sh
real=$(command -v dpkg-query)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT

# The stand-in knows the installer as its parent process: deps.sh asks dpkg-query directly.
printf -v q_deps %q "$deps"; printf -v q_real %q "$real"; printf -v q_asked %q "$bin/asked"
cat >"$bin/dpkg-query" <<EOF
#!/bin/bash
while IFS= read -r -d '' arg; do
  if [ "\$(cd /proc/\$PPID/cwd && readlink -f -- "\$arg" 2>/dev/null)" = $q_deps ]; then
    for p; do [[ \$p = -* ]] || echo "\$p" >>$q_asked; done
    echo "dpkg-query: no packages found matching \$*" >&2
    exit 1
  fi
done </proc/\$PPID/cmdline
exec $q_real "\$@"
EOF
chmod +x "$bin/dpkg-query"

status=0
PATH=$bin:$PATH "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fresh machine: $* failed (status $status)" >&2
  exit "$status"
fi
[ -s "$bin/asked" ] || { echo "fresh machine: the installer never asked dpkg-query, so nothing was proven" >&2; exit 1; }
echo "fresh machine: $* passed, the installer told that all its $(sort -u "$bin/asked" | wc -l) packages were missing" >&2
