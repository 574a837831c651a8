#!/usr/bin/env bash
# A spin of a 60-name wheel (a name and a stud on every cell) filmed from the
# finished pictures and painted directly (KV_PAINT_DIRECT=1), the draw's
# random bytes fixed so both runs spin alike: early, in the middle and in the last second of the six-second
# spin the names are as sharp from the pictures as painted directly; from the
# last frames of the spin to the first at rest no frame changes more than
# painting directly changes it.
#   shot_spin_test.sh <program> <checker> <fixed random library> <data file> <out folder>
set -euo pipefail
program=$1 checker=$2 preload=$3 data=$4 out=$5
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
# The preloaded library comes before the sanitizer's runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"

# shot <way> <seconds after the press>: the frame then, as <out>/spin_<way>_<seconds>.png.
shot() {
  local direct=0
  [ "$1" = direct ] && direct=1
  local png="$out/spin_$1_$2.png"
  rm -f "$png"
  mkdir -p "$scratch/$1_$2"
  APPDATA="$scratch/$1_$2" KV_PAINT_DIRECT=$direct timeout 120 bash "$here/with_xvfb.sh" 1920x1200 \
    env LD_PRELOAD="$preload" "$program" --shot "$png" --size 900x560 --data "$data" --at "$2"
  [ -s "$png" ] || { echo "no picture $png" >&2; return 1; }
}

status=0
# The show runs from 0.1 s to 6.1 s of the run's clock, 30 frames a second:
# frames at 0.5, 3 and 5.5 s into it, and the three frames about its end (the
# last two of the spin and the first at rest).
for at in 0.5 3 5.5 5.96 5.99 6.02; do
  for way in pictures direct; do shot "$way" "$at"; done
done
for at in 0.5 3 5.5; do
  "$checker" sharp "$out/spin_direct_$at.png" "$out/spin_pictures_$at.png" || status=1
done
for pair in "5.96 5.99" "5.99 6.02"; do
  read -r a b <<<"$pair"
  "$checker" step "$out/spin_pictures_$a.png" "$out/spin_pictures_$b.png" \
    "$out/spin_direct_$a.png" "$out/spin_direct_$b.png" || status=1
done
exit $status
