#!/usr/bin/env bash
# F11 on an X server with no window manager (a kiosk's bare X): nobody makes
# the window full screen, so the program must go on laying out and drawing for
# the size the window has, not for the screen's. The screenshot, taken after
# F11, has the window's size, not the screen's.
#   fullscreen_bare_x_test.sh <program> <picture>
set -uo pipefail
program=$1
picture=$2
here=$(dirname "$0")
if ! command -v xdotool >/dev/null; then
  echo "fullscreen_bare_x_test: xdotool is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -f "$picture"
# The graphics driver is unloaded before the leak check runs: what it keeps
# cannot be told from ours (see shot_test.sh); the unit tests check our leaks.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The screen is larger than the window, so a layout for the screen shows. The
# run's clock counts frames; the picture is taken 12 s into a draw, seconds
# after the window appeared and F11 was pressed.
APPDATA="$scratch" timeout 120 bash "$here/with_xvfb.sh" 1600x1000 bash -c '
  "$1" --size 1280x820 --at 12 --shot "$2" &
  app=$!
  win=$(xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  xdotool key F11
  wait "$app"' run "$program" "$picture"
status=$?
[ "$status" = 0 ] || { echo "FAILED: the run ended with status $status" >&2; exit 1; }
[ -s "$picture" ] || { echo "FAILED: no picture" >&2; exit 1; }
# The PNG header's width and height (big-endian, bytes 16 to 23).
read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$picture")
width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
if [ "$width" != 1280 ] || [ "$height" != 820 ]; then
  echo "FAILED: after F11 the picture is ${width}x${height}, the window 1280x820" >&2
  exit 1
fi
