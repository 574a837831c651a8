#!/usr/bin/env bash
# The window on a scaled Linux desktop: the desktop's Xft.dpi (what GNOME, KDE
# and Xfce write into the X server's resources) or the KV_SCALE override sets
# the pixels per point. Each run's picture must be the 96-DPI window at that
# size, laid out alike, with text as sharp as at 96 DPI; a window already open
# follows a change of Xft.dpi.
#   shot_scale_test.sh <program> <text_sharpness> <out dir>
set -euo pipefail
program=$1 sharpness=$2 out=$3
here=$(dirname "$0")
reference=$here/data/golden/desktop.png
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

# One run: <Xft.dpi or "-"> <KV_SCALE or "-"> <expected size> <name>.
shot() {
  local dpi=$1 scale=$2 want=$3 name=$4
  local png=$out/$name.png
  rm -f "$png"
  mkdir -p "$scratch/$name"
  APPDATA=$scratch/$name timeout 120 bash "$here/with_xvfb.sh" 2800x1800 bash -c '
    [ "$1" = - ] || printf "Xft.dpi:\t%s\n" "$1" | xrdb -nocpp -merge
    [ "$2" = - ] || export KV_SCALE=$2
    exec "$3" --shot "$4" --size 1280x820' shot "$dpi" "$scale" "$program" "$png"
  local got
  got=$(size_of "$png")
  [ "$got" = "$want" ] || { echo "$name: the picture is $got, not $want" >&2; exit 1; }
  # The side panel's list (ImGui's font atlas) and the line under the start
  # button (the stage's glyph cache).
  "$sharpness" "$reference" "$png" 925 225 260 180
  "$sharpness" "$reference" "$png" 340 801 260 18
  echo "$name: $got"
}

shot 192 - 2560x1640 desktop_192dpi
shot 144 - 1920x1230 desktop_144dpi
shot - 1.5 1920x1230 desktop_scale_override
# The override is for desktops that set nothing: it wins over Xft.dpi.
shot 192 1 1280x820 desktop_override_wins

# A change of the desktop's scaling while the window is open: it keeps its size
# in points.
APPDATA=$scratch/live timeout 120 bash "$here/with_xvfb.sh" 2800x1800 bash -c '
  set -euo pipefail
  mkdir -p "$APPDATA"
  "$1" --size 1280x820 & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  geometry() { xdotool getwindowgeometry "$(xdotool search --sync --onlyvisible --pid $pid | head -n 1)" | sed -n "s/.*Geometry: //p"; }
  for _ in $(seq 100); do [ "$(geometry 2>/dev/null)" = 1280x820 ] && break; sleep 0.1; done
  [ "$(geometry)" = 1280x820 ] || { echo "live: the window is $(geometry), not 1280x820" >&2; exit 1; }
  printf "Xft.dpi:\t192\n" | xrdb -nocpp -merge
  for _ in $(seq 50); do [ "$(geometry)" = 2560x1640 ] && break; sleep 0.1; done
  [ "$(geometry)" = 2560x1640 ] || { echo "live: after Xft.dpi 192 the window is $(geometry), not 2560x1640" >&2; exit 1; }
  kill -0 $pid
  echo "live: 1280x820, then 2560x1640"' live "$program"
