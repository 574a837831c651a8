#!/usr/bin/env bash
# Makes the golden pictures in tests/data/golden anew from the screenshot runs of a
# built tree. Run it only when a picture is meant to change, and look at every
# picture it writes before committing it.
#   bash scripts/refresh_goldens.sh [build folder] [shot name...]
# Each scene is shot twice; a scene whose two pictures differ has random content
# and gets no golden.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
names=("$@")
if ((${#names[@]} == 0)); then
  # Idle scenes only: the mid-draw machine scene is random. The overlay scene
  # (shot_overlay) is not refreshed here either: its wheel comes to rest at a
  # random angle, which moves a few pixels of the rim by one step. Take its
  # golden from one run by hand, after looking at it.
  names=(desktop full mobile import_csv import_big5 import_utf16 import_sheets import_mobile
         desktop_small import_small)
fi
mkdir -p tests/data/golden
regex="^shot_($(IFS='|'; echo "${names[*]}"))\$"
for round in 1 2; do
  (cd "$build" && KV_SHOT_NO_GOLDEN=1 ctest -R "$regex" -j "$(nproc)" --output-on-failure >/dev/null)
  for n in "${names[@]}"; do cp "$build/tests/shots/$n.png" "$build/tests/shots/$n.round$round.png"; done
done
for n in "${names[@]}"; do
  if ! cmp -s "$build/tests/shots/$n.round1.png" "$build/tests/shots/$n.round2.png"; then
    echo "refresh_goldens: $n differs between two runs; it gets no golden" >&2
    exit 1
  fi
  cp "$build/tests/shots/$n.round1.png" "tests/data/golden/$n.png"
  echo "tests/data/golden/$n.png"
done
