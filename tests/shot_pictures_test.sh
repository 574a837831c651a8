#!/usr/bin/env bash
# The stage drawn from finished pictures (outlined texts, the wheel's turning
# part) against the same stage painted directly (KV_PAINT_DIRECT=1): at rest
# the two must be all but the same, pixel for pixel, in every layout.
#   shot_pictures_test.sh <program> <checker> <out folder>
set -euo pipefail
program=$1 checker=$2 out=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# <png> <direct: 0 or 1> [program options...]
shot() {
  local png=$1 direct=$2
  shift 2
  rm -f "$png" "$png.diff.png"
  rm -rf "$scratch/app" && mkdir -p "$scratch/app"
  KV_PAINT_DIRECT=$direct APPDATA="$scratch/app" timeout 120 \
    bash "$(dirname "$0")/with_xvfb.sh" 1920x1200 "$program" --shot "$png" "$@"
  [ -f "$png" ] || { echo "$png: not written"; exit 1; }
}

status=0
for scene in "desktop|1280|820|--size|1280x820" "small|900|560|--size|900x560" \
             "mobile|400|700|--mobile|--size|400x720" "full|1280|820|--full"; do
  IFS='|' read -r -a parts <<<"$scene"
  name=${parts[0]} w=${parts[1]} h=${parts[2]}
  options=("${parts[@]:3}")
  shot "$out/pictures_$name.png" 0 "${options[@]}"
  shot "$out/direct_$name.png" 1 "${options[@]}"
  "$checker" "$out/pictures_$name.png" "$w" "$h" --same "$out/direct_$name.png" || status=1
done
exit $status
