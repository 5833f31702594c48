#!/usr/bin/env bash
# The Debian package from end to end: builds it (scripts/package.sh), checks it with lintian,
# validates its store metadata, menu entry and pages, installs it with apt-get, starts the
# installed game under Xvfb and keeps a picture of its title (build/package/installed-title.png),
# then purges it and checks that nothing of it is left. Installs into this machine: apt-get as root,
# or through sudo otherwise.
#
#   scripts/package_test.sh [--with-tests]    (passed on to scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
step() { printf 'package test: %s\n' "$*"; }
fail() { printf 'package test: FAILED: %s\n' "$*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' pipkings 2>/dev/null | grep -q 'ok installed'; }

deb=$(scripts/package.sh "$@")
build=$(dirname "$deb")
version=$(dpkg-deb -f "$deb" Version)
step "built $deb ($(du -k "$deb" | cut -f1) KiB)"

step "lintian"
lintian --info --fail-on error,warning "$deb"

work=$(mktemp -d)
ours=""
game=""
xvfb=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  if [ -n "$ours" ] && installed; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 pipkings >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The files as the package carries them.
dpkg-deb -x "$deb" "$work/deb"
metainfo=$(echo "$work"/deb/usr/share/metainfo/*.metainfo.xml)
step "appstreamcli validate $(basename "$metainfo")"
appstreamcli validate --no-net --pedantic "$metainfo"
step "desktop-file-validate pipkings.desktop"
desktop-file-validate "$work/deb/usr/share/applications/pipkings.desktop"

step "one version everywhere: $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
zcat "$work/deb/usr/share/doc/pipkings/changelog.gz" | head -1 | grep -q "^pipkings ($version) " ||
  fail "the changelog's last entry is not $version"

step "store pictures: each one the metainfo names is in the package, at its size"
grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*' "$metainfo" |
  sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)">.*\/\([^/]*\)$/\1 \2 \3/' >"$work/shots"
[ -s "$work/shots" ] || fail "the metainfo names no screenshot"
while read -r w h name; do
  png="$work/deb/usr/share/doc/pipkings/screenshots/$name"
  [ -f "$png" ] || fail "no $name in the package"
  ihdr=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')  # a PNG's width and height, big-endian
  [ "$((16#${ihdr:0:8})) $((16#${ihdr:8:8}))" = "$w $h" ] || fail "$name is not $w x $h"
done <"$work/shots"

step "the support and privacy pages, whole, where the game looks for them"
pages=$work/deb/usr/share/pipkings/pages
for page in contact/index.html Quorvel/quorvel_privacypolicy_en.html Quorvel/quorvel_privacypolicy_ja.html; do
  [ -s "$pages/$page" ] || fail "no $page in /usr/share/pipkings/pages"
done
python3 app/tests/check_pages.py "$pages" >"$work/pages.log" || { cat "$work/pages.log"; fail "the packed pages"; }

# From here on the machine's package set is ours: one run at a time (other worktrees on the same
# machine run this too), and a pipkings installed by hand is not ours to replace or purge.
exec 9>/tmp/pipkings-package-test.lock
flock -w 900 9 || fail "another package test has held the machine for 15 minutes"
if installed; then
  fail "a pipkings package is installed already; this test installs and purges its own, so remove that one first (apt-get purge pipkings)"
fi

# Every path of the package, and which of them the machine had before.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/$' >"$work/paths"
while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/paths" >"$work/before" || true

step "apt-get install ./$(basename "$deb")"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" >"$work/apt.log" ||
  { cat "$work/apt.log"; fail "apt-get install"; }
ours=1
installed || fail "pipkings is not installed after apt-get install"

step "the installed programs, on a user's PATH"
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
exec_cmd=$(sed -n 's/^Exec=//p' /usr/share/applications/pipkings.desktop)
program=$(PATH=$user_path command -v "$exec_cmd") || fail "the menu entry's $exec_cmd is not on PATH"
[ "$(PATH=$user_path pipkings-arena --version)" = "pipkings-arena $version" ] ||
  fail "pipkings-arena --version does not say $version"
[ "$(PATH=$user_path pipkings-server --version)" = "pipkings-server $version" ] ||
  fail "pipkings-server --version does not say $version"
man -w pipkings pipkings-arena pipkings-server >/dev/null || fail "man pages not found"

step "the server's systemd unit: installed, not enabled"
unit=/lib/systemd/system/pipkings-server.service
[ -f "$unit" ] || fail "no $unit"
grep -q '^ExecStart=/usr/games/pipkings-server ' "$unit" || fail "the unit does not start /usr/games/pipkings-server"
compgen -G "/etc/systemd/system/*.wants/pipkings-server.service" >/dev/null && fail "the package enabled the server"

step "$program under Xvfb, as a fresh user"
mkdir -p "$work/home" "$work/fb"
Xvfb -displayfd 3 -screen 0 540x960x24 -fbdir "$work/fb" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
[ -n "$display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
env -i PATH=$user_path HOME="$work/home" DISPLAY=":$display" LANG=C.UTF-8 \
  "$program" >"$work/game.log" 2>&1 &
game=$!
sleep 6
kill -0 "$game" 2>/dev/null || { cat "$work/game.log"; fail "the game stopped within 6 s"; }
xwdtopnm "$work/fb/Xvfb_screen0" 2>/dev/null | pnmtopng >"$build/installed-title.png" ||
  fail "could not read the Xvfb screen"
colours=$(pngtopnm "$build/installed-title.png" | ppmhist -noheader | wc -l)
step "title picture $build/installed-title.png: $colours colours"
[ "$colours" -ge 100 ] || fail "the screen is nearly blank ($colours colours)"
kill -TERM "$game"
status=0
wait "$game" || status=$?
game=""
sed 's/^/  game: /' "$work/game.log"
[ "$status" -eq 0 ] || fail "the game ended with status $status on SIGTERM"
# It says so at the start when it cannot find its pages.
grep -q '^pages:' "$work/game.log" && fail "the installed game does not find its pages"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=""

step "apt-get purge pipkings"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 pipkings >"$work/apt.log" ||
  { cat "$work/apt.log"; fail "apt-get purge"; }
status=$(dpkg-query -W -f='${Status}' pipkings 2>/dev/null || true)
case "$status" in "" | "unknown ok not-installed") ;; *) fail "dpkg still knows pipkings: $status" ;; esac
ours=""
compgen -G "/var/lib/dpkg/info/pipkings.*" >/dev/null && fail "dpkg keeps files of pipkings: $(echo /var/lib/dpkg/info/pipkings.*)"
left=0
while read -r path; do
  if [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then echo "left behind: $path" >&2; left=1; fi
done <"$work/paths"
[ "$left" -eq 0 ] || fail "paths of the package are left after the purge"
step "passed: $(wc -l <"$work/paths") paths installed, $(wc -l <"$work/before") of them there before, the rest gone again"
