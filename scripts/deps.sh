#!/usr/bin/env bash
# Installs the Debian packages the game needs, and with --test its tests (and clang, which
# scripts/test.sh builds with too), with --package the Debian package's build and checks, with
# --web the browser build (scripts/web.sh), with --browser headless Chromium and what drives it
# (the browser test), with --fuzz clang and its sanitizer runtimes (scripts/fuzz.sh); skips
# what is already there.
#
# It talks on standard error alone, apt-get included: callers read their own scripts' output
# (deb=$(scripts/package.sh)), and a first run on a new machine installs and prints a lot.
set -euo pipefail
exec >&2
pkgs=(build-essential cmake pkg-config libx11-dev
      libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libglm-dev
      nlohmann-json3-dev rapidjson-dev libfontconfig-dev fonts-dejavu-core fonts-ipafont-gothic
      libgl1-mesa-dri librsvg2-bin libboost-dev libssl-dev libhiredis-dev)
for flag in "$@"; do
  case "$flag" in
    --test) pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool clang clang-format
                   python3 redis-server openssl) ;;
    --package) pkgs+=(dpkg-dev optipng lintian appstream desktop-file-utils xvfb xauth netpbm python3) ;;
    --web) pkgs+=(emscripten dpkg-dev xz-utils libfreetype-dev python3-fonttools fontconfig) ;;
    --browser) pkgs+=(chromium python3-websocket python3-pil) ;;
    --fuzz) pkgs+=(clang libclang-rt-dev) ;;
    *) echo "deps.sh: unknown option $flag" >&2; exit 2 ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${pkgs[@]}" | sort -u); do  # flags share some packages
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Another install running on the machine holds apt's lock for a while: wait for it. A package
# that is there after all (scripts/fresh_machine.sh) stays at its version.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-upgrade "${missing[@]}"
