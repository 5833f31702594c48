#!/usr/bin/env bash
# Builds the game for a browser into build/web/ (index.html with the game's files beside it),
# after installing what it needs from Debian: emscripten, and SDL2, FreeType, SDL2_ttf and
# SDL2_mixer built with emcmake from Debian's source packages (kept in build/web-deps/, so a
# second run only builds the game).
#
#   scripts/web.sh                  build, then print the page's folder
#   scripts/web.sh --serve [PORT]   build, then serve it on http://127.0.0.1:PORT/ (8080)
#   scripts/web.sh --test           build, then play it in headless Chromium (platform/web/), served
#                                   by pipkings-server too, and two phones' pages a match online
#
# Standard output carries only that: the folder, the server's address or the browser tests'
# reports. The installers and the builds talk on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exec 3>&1 >&2

mode=build
port=8080
case "${1:-}" in
  "") ;;
  --serve) mode=serve; port=${2:-8080} ;;
  --test) mode=test ;;
  *) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 2 ;;
esac
if [ "$mode" = test ]; then scripts/deps.sh --web --browser; else scripts/deps.sh --web; fi

deps=$root/build/web-deps
prefix=$deps/prefix
mkdir -p "$deps"
jobs=$(nproc)

# Emscripten ships a read-only cache of its system libraries; it builds in a copy of its own.
export EMSDK_PYTHON=/usr/bin/python3 EM_CACHE=$deps/emscripten-cache EM_FROZEN_CACHE=0
# Its JavaScript tools use Debian's node modules (node-acorn), which a Node.js from elsewhere
# does not look for by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
em_version=$(dpkg-query -W -f='${Version}' emscripten)
if [ "$(cat "$EM_CACHE/.pipkings-copy" 2>/dev/null)" != "$em_version" ]; then
  rm -rf "$EM_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  echo "$em_version" > "$EM_CACHE/.pipkings-copy"
fi

# Debian's source packages, through a sources list of our own (the system's stays as it is):
# deb-src entries for the Debian archives the system installs from.
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
debian_archives() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
    'Identifier: Packages' 'Origin: Debian' 'Component: main' | sort -u
}
archives=$(debian_archives)
if [ -z "$archives" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update
  archives=$(debian_archives)
fi
[ -n "$archives" ] || { echo "web: no Debian archive among the system's apt sources" >&2; exit 1; }
while read -r uri suite; do
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n\n' \
    "$uri" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg
done <<< "$archives" > "$apt_dir/deb-src.sources"
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/deb-src.sources" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
          -o APT::Sandbox::User="$(id -un)" -q)

# name:source package:binary package whose version the source must match (the desktop build's,
# so both play on the same libraries)
libs=(sdl2:libsdl2:libsdl2-dev freetype:freetype:libfreetype-dev
      sdl2_ttf:libsdl2-ttf:libsdl2-ttf-dev sdl2_mixer:libsdl2-mixer:libsdl2-mixer-dev)
declare -A tree
missing=()
for lib in "${libs[@]}"; do
  IFS=: read -r name pkg bin <<< "$lib"
  version=$(dpkg-query -W -f='${source:Version}' "$bin")
  tree[$name]=$deps/src/$pkg-$version
  [ -d "${tree[$name]}" ] || missing+=("$pkg=$version")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get "${apt_opts[@]}" update
  for wanted in "${missing[@]}"; do
    pkg=${wanted%%=*} version=${wanted#*=}
    (cd "$deps/src" && apt-get "${apt_opts[@]}" source --download-only "$wanted")
    rm -rf "$deps/src/$pkg-$version.tmp"
    # apt has checked the files against the archive's signed index; dpkg-source's own
    # signature check has no keyring to go by, so its words go to a log.
    dpkg-source -x "$deps/src/${pkg}_${version#*:}.dsc" "$deps/src/$pkg-$version.tmp" \
      > "$deps/src/$pkg.log" 2>&1 || { cat "$deps/src/$pkg.log" >&2; exit 1; }
    mv "$deps/src/$pkg-$version.tmp" "$deps/src/$pkg-$version"
  done
fi

emcmake_build() {  # name, source tree, cmake options...
  local name=$1 tree=$2
  shift 2
  local stamp=$prefix/.$name stamp_text
  stamp_text="$tree $* $em_version"
  [ "$(cat "$stamp" 2>/dev/null)" = "$stamp_text" ] && return
  echo "web: building $name for the browser from $(basename "$tree")"
  rm -rf "$deps/build-$name"
  emcmake cmake -S "$tree" -B "$deps/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$deps/build-$name.log" 2>&1 &&
  cmake --build "$deps/build-$name" -j"$jobs" >> "$deps/build-$name.log" 2>&1 &&
  cmake --install "$deps/build-$name" >> "$deps/build-$name.log" 2>&1 ||
    { tail -30 "$deps/build-$name.log" >&2; echo "web: $name did not build; see $deps/build-$name.log" >&2; exit 1; }
  echo "$stamp_text" > "$stamp"
}

emcmake_build sdl2 "${tree[sdl2]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
emcmake_build freetype "${tree[freetype]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
emcmake_build sdl2_ttf "${tree[sdl2_ttf]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF
# Only the mixer itself: the game makes its sounds, it loads no music or sound files.
emcmake_build sdl2_mixer "${tree[sdl2_mixer]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF

# The header-only libraries come from the system's own packages, seen through the prefix.
mkdir -p "$prefix/include" "$prefix/share/cmake"
ln -sfn /usr/include/glm "$prefix/include/glm"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
for pkg in glm nlohmann_json; do
  rm -rf "$prefix/share/cmake/$pkg"
  cp -r "/usr/share/cmake/$pkg" "$prefix/share/cmake/$pkg"
done

page=$root/build/web
# Debian's Python: it has the font subsetter (python3-fonttools).
emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DPIPKINGS_WEB_DIR="$page" > /dev/null
cmake --build build/web-build -j"$jobs" --target pipkings-page

case $mode in
  build) echo "$page" >&3 ;;
  serve) exec /usr/bin/python3 platform/web/serve.py "$page" "$port" >&3 3>&- ;;
  test)
    # The online match wants the server itself, built for this machine as scripts/serve.sh
    # builds it.
    cmake -S . -B build/serve -DCMAKE_BUILD_TYPE=Release -DPIPKINGS_TESTS=OFF -DPIPKINGS_BENCHMARKS=OFF \
      -DPIPKINGS_SDL=OFF > /dev/null
    cmake --build build/serve -j"$jobs" --target pipkings-server
    status=0
    /usr/bin/python3 platform/web/browser_test.py "$page" --shots build/web-shots \
      --server build/serve/server/pipkings-server >&3 || status=1
    /usr/bin/python3 platform/web/online_test.py "$page" --server build/serve/server/pipkings-server \
      --shots build/web-shots >&3 || status=1
    exit $status ;;
esac
