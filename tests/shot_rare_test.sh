#!/usr/bin/env bash
# Rare ideographs on screen: two screenshot runs whose one-name list is drawn
# at once, one name of CJK Extension B ideographs (𪚥) and one of the same
# length in common ideographs (龘). Where a face lacks the rare ones, they
# show as empty boxes on the stage and as "?" in the side panel, with far
# less ink than the common name; so the rare name must have at least 70 % of
# the common name's ink, both in the winner's name on the stage and in the
# list box of the side panel.
#   shot_rare_test.sh <program> <ink counter> <out folder>
set -euo pipefail
program=$1 ink=$2 out=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A data file with one list holding one name, drawn once per press.
data_file() {
  printf 'VOZAZAZ\t1\nS\t0.8\t1\t2.0\t0\t0\nL\t1\t名單\t1\t1\t0\t0\t\t%s\t0\t0\t0\t1\t100\t0\t\nEND\n' "$1" >"$2"
}

# The boxes, at 1280 x 820: the winner's name in the result card, and the
# first line of the list box.
boxes=("150 350 760 560" "918 212 1266 252")
names=(stage panel)

shot() {
  local name=$1 png=$2
  data_file "$name" "$scratch/$(basename "$png").dat"
  rm -f "$png"
  mkdir -p "$scratch/app"
  local args=(--shot "$png" --size 1280x820 --data "$scratch/$(basename "$png").dat" --at 4)
  if [ -n "${KV_SHOT_DISPLAY:-}" ]; then
    DISPLAY=$KV_SHOT_DISPLAY APPDATA="$scratch/app" timeout 120 "$program" "${args[@]}"
  else
    APPDATA="$scratch/app" timeout 120 bash "$(dirname "$0")/with_xvfb.sh" 1920x1200 "$program" "${args[@]}"
  fi
  [ -f "$png" ] || { echo "$png: not written"; exit 1; }
}

shot '𪚥𪚥𪚥' "$out/rare_name.png"
shot '龘龘龘' "$out/common_name.png"
status=0
for i in 0 1; do
  read -r -a box <<<"${boxes[$i]}"
  rare=$("$ink" "$out/rare_name.png" "${box[@]}")
  common=$("$ink" "$out/common_name.png" "${box[@]}")
  echo "${names[$i]}: ink of the rare name $rare, of the common name $common"
  if ((common == 0 || rare * 10 < common * 7)); then
    echo "${names[$i]}: the rare name is drawn as missing glyphs"
    status=1
  fi
done
exit $status
