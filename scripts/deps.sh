#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Safe to run again: it does nothing when everything is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libexpat1-dev libfreetype-dev
  libsdl2-dev libimgui-dev libstb-dev libgl-dev
  fonts-noto-cjk xvfb xauth zenity clang-format
  # The live-window test: real input events, and the close request it sends.
  xdotool libx11-dev
  # Ideographs of CJK Extension B to F that Noto lacks, in a Ming face.
  fonts-hanazono
)

source "$(dirname "$0")/apt_lib.sh"
kv_apt_install_missing "${packages[@]}"
