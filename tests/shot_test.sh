#!/usr/bin/env bash
# One screenshot run under a virtual X server, then the picture check: against
# tests/data/golden/<name>.png when there is one (idle scenes are the same from
# run to run), else for size and for not being one flat colour.
#   shot_test.sh <program> <checker> <out.png> <min w> <min h> [program options...]
# Goldens are made on purpose only, by scripts/refresh_goldens.sh.
set -euo pipefail
program=$1 checker=$2 out=$3 min_w=$4 min_h=$5
shift 5
rm -f "$out" "$out.diff.png"
# The run writes nothing but the picture: the data folder is a scratch one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Under LeakSanitizer, memory the system libraries keep until exit is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
# The graphics driver is unloaded before the leak check runs, so what it keeps
# shows up without a module name and cannot be suppressed; the unit tests check
# our own code for leaks, the screenshot runs check pictures.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A cross-built program and checker run through the emulator (Wine) named here.
read -r -a run <<<"${KV_SHOT_EMULATOR:-}"
if [ -n "${KV_SHOT_DISPLAY:-}" ]; then
  # An X server the caller keeps for all the runs (Wine stays bound to one).
  DISPLAY=$KV_SHOT_DISPLAY APPDATA="$scratch" timeout 120 "${run[@]}" "$program" --shot "$out" "$@"
else
  APPDATA="$scratch" timeout 120 bash "$(dirname "$0")/with_xvfb.sh" 1920x1200 \
    "${run[@]}" "$program" --shot "$out" "$@"
fi
golden="$(dirname "$0")/data/golden/$(basename "$out")"
if [ -z "${KV_SHOT_EMULATOR:-}" ] && [ -z "${KV_SHOT_NO_GOLDEN:-}" ] && [ -f "$golden" ]; then
  "$checker" "$out" "$min_w" "$min_h" --golden "$golden"
else
  "${run[@]}" "$checker" "$out" "$min_w" "$min_h"
fi
