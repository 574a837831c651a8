#!/usr/bin/env bash
# Fetches Dear ImGui's full source (the same release as Debian's libimgui-dev)
# from Debian's source package into a build folder, so that ImGui can be built
# with our own imconfig. The system's apt setup is left alone: the deb-src entry,
# the package lists and the download cache live in a private folder.
#   bash scripts/fetch_imgui.sh <destination folder>
# On success <destination>/imgui holds imgui.cpp and backends/.
set -euo pipefail

dest=${1:?usage: fetch_imgui.sh <destination folder>}
version=${KV_IMGUI_VERSION:-1.86+ds-1}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

if [ -f "$dest/imgui/imgui.cpp" ]; then exit 0; fi

if ! command -v dpkg-source >/dev/null; then
  echo "fetch_imgui: dpkg-source is missing (install dpkg-dev)" >&2
  exit 1
fi

source "$(dirname "$0")/apt_lib.sh"
work="$dest/apt"
kv_private_apt "$work"
apt-get "${kv_apt_opts[@]}" update -qq
(cd "$work/src" && apt-get "${kv_apt_opts[@]}" source -qq "imgui=$version")

unpacked=$(find "$work/src" -maxdepth 2 -name imgui.cpp -printf '%h\n' | head -n 1)
if [ -z "$unpacked" ]; then
  echo "fetch_imgui: the source package held no imgui.cpp" >&2
  exit 1
fi
rm -rf "$dest/imgui.tmp"
cp -r "$unpacked" "$dest/imgui.tmp"
mv "$dest/imgui.tmp" "$dest/imgui"
echo "fetch_imgui: ImGui source in $dest/imgui"
