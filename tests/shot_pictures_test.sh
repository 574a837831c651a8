#!/usr/bin/env bash
# The window drawn from finished pictures (outlined texts, the wheel's turning
# part, the panels at rest) against the same window painted directly
# (KV_PAINT_DIRECT=1): at rest the two must be all but the same, pixel for
# pixel, in every layout. Each run is one of shot_test.sh, without its golden
# picture.
#   shot_pictures_test.sh <program> <checker> <out folder>
set -euo pipefail
program=$1 checker=$2 out=$3
run_shot="$(dirname "$0")/shot_test.sh"
status=0
for scene in "desktop|1280|820|--size|1280x820" "small|900|560|--size|900x560" \
             "mobile|400|700|--mobile|--size|400x720" "full|1280|820|--full"; do
  IFS='|' read -r -a parts <<<"$scene"
  name=${parts[0]} w=${parts[1]} h=${parts[2]}
  for way in pictures direct; do
    direct=0
    [ "$way" = direct ] && direct=1
    KV_PAINT_DIRECT=$direct KV_SHOT_NO_GOLDEN=1 bash "$run_shot" "$program" "$checker" \
      "$out/${way}_$name.png" "$w" "$h" "${parts[@]:3}"
  done
  "$checker" "$out/pictures_$name.png" "$w" "$h" --same "$out/direct_$name.png" || status=1
done
exit $status
