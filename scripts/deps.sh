#!/usr/bin/env bash
# Installs the Debian packages the game needs, and with --test its tests, with --package the
# Debian package's build and checks, with --web the browser build (scripts/web.sh), with
# --browser headless Chromium and what drives it (the browser test); skips what is already there.
set -euo pipefail
pkgs=(build-essential cmake pkg-config
      libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libglm-dev
      nlohmann-json3-dev rapidjson-dev libfontconfig-dev fonts-dejavu-core fonts-ipafont-gothic
      libgl1-mesa-dri librsvg2-bin libboost-dev libssl-dev libhiredis-dev)
for flag in "$@"; do
  case "$flag" in
    --test) pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth redis-server openssl) ;;
    --package) pkgs+=(dpkg-dev optipng lintian appstream desktop-file-utils xvfb xauth netpbm) ;;
    --web) pkgs+=(emscripten dpkg-dev xz-utils libfreetype-dev python3-fonttools fontconfig) ;;
    --browser) pkgs+=(chromium python3-websocket python3-pil) ;;
    *) echo "deps.sh: unknown option $flag" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Another install running on the machine holds apt's lock for a while: wait for it.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}"
