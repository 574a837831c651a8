#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Safe to run again: it does nothing when everything is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  # The ThreadSanitizer runtime of the threaded test programs' build.
  libtsan2
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libexpat1-dev libfreetype-dev
  libsdl2-dev libimgui-dev libstb-dev libgl-dev
  fonts-noto-cjk xvfb xauth zenity clang-format
  # Tests: xrdb sets the desktop scale (Xft.dpi); xdotool sends real input
  # events and reads the window; the live-window test's close request (Xlib).
  x11-xserver-utils xdotool libx11-dev
  # Ideographs of CJK Extension B to F that Noto lacks, in a Ming face.
  fonts-hanazono
  # Letters of other scripts (Greek, Cyrillic, Vietnamese, mathematical letters)
  # that the CJK faces lack.
  fonts-dejavu-core fonts-dejavu-extra
)

source "$(dirname "$0")/apt_lib.sh"
kv_apt_install_missing "${packages[@]}"
