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
  # Keys pressed into the real window by the tests.
  xdotool
  # Ideographs of CJK Extension B to F that Noto lacks, in a Ming face.
  fonts-hanazono
)

source "$(dirname "$0")/apt_lib.sh"
kv_apt_install_missing "${packages[@]}"
