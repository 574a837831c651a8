#!/usr/bin/env bash
# Builds the libraries the Windows program needs and Debian has no mingw-w64
# package for: expat and FreeType from Debian's source packages, GoogleTest
# from /usr/src/googletest; all static, installed into <deps>/prefix. Dear
# ImGui's source comes through scripts/fetch_imgui.sh into <deps>/src/imgui.
# zlib is the mingw-w64 package libz-mingw-w64-dev. The newest source version
# that can be fetched is taken unless KV_EXPAT_VERSION / KV_FREETYPE_VERSION
# name one. Nothing is rebuilt once the prefix is complete: remove the folder
# to build again.
#   bash scripts/build_win_deps.sh <deps folder>
set -euo pipefail

deps=${1:?usage: build_win_deps.sh <deps folder>}
root=$(cd "$(dirname "$0")/.." && pwd)
expat_version=${KV_EXPAT_VERSION:-}
freetype_version=${KV_FREETYPE_VERSION:-}
jobs=${KV_JOBS:-$(nproc)}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix="$deps/prefix"
stamp="$prefix/.built"

bash "$root/scripts/fetch_imgui.sh" "$deps/src"
# stb is header-only: the host's package (libstb-dev) serves as it is.
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_image_write.h /usr/include/stb/stb_image.h "$prefix/include/stb/"
if [ -f "$stamp" ]; then exit 0; fi

# Source packages through a private apt configuration, as fetch_imgui.sh does:
# the system's apt setup is left alone.
source "$root/scripts/apt_lib.sh"
work="$deps/apt"
kv_private_apt "$work"
unpacked() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }
# The newest version whose files can be had: a mirror may list a security
# update whose source it does not carry.
fetch_source() {
  local pkg=$1 versions=$2 v
  [ -n "$versions" ] ||
    versions=$(apt-cache "${kv_apt_opts[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V -r -u)
  for v in $versions; do
    (cd "$work/src" && apt-get "${kv_apt_opts[@]}" source -qq "$pkg=$v" >/dev/null 2>&1) && return 0
  done
  echo "build_win_deps: no source package of $pkg could be fetched" >&2
  return 1
}
if [ -z "$(unpacked expat)" ] || [ -z "$(unpacked freetype)" ]; then
  apt-get "${kv_apt_opts[@]}" update -qq
  [ -n "$(unpacked expat)" ] || fetch_source expat "$expat_version"
  [ -n "$(unpacked freetype)" ] || fetch_source freetype "$freetype_version"
fi
expat_src=$(unpacked expat)
freetype_src=$(unpacked freetype)
# expat keeps its CMake project one folder down.
[ -f "$expat_src/CMakeLists.txt" ] || expat_src="$expat_src/expat"

common=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DKV_WIN_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
)
configure() {
  local name=$1 src=$2; shift 2
  echo "build_win_deps: $name"
  cmake -S "$src" -B "$deps/build/$name" "${common[@]}" "$@" >"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; return 1; }
}
compile() {
  local name=$1
  cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; return 1; }
  cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1
}

rm -rf "$deps/build"
configure expat "$expat_src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
# Debian's security patches test "XML_DTD == 1", as its autotools build
# defines it; expat's CMake build defines it empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$deps/build/expat/expat_config.h"
compile expat
# Only TrueType collections are read: none of FreeType's optional codecs, and
# not its gzip module either, whose copy of zlib would clash with zlib itself.
sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' \
  "$freetype_src/include/freetype/config/ftoption.h"
configure freetype "$freetype_src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
compile freetype
configure googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
compile googletest
rm -rf "$deps/build"
touch "$stamp"
