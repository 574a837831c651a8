#!/usr/bin/env bash
# One screenshot run under a virtual X server, then the picture check.
#   shot_test.sh <program> <checker> <out.png> <min w> <min h> [program options...]
set -euo pipefail
program=$1 checker=$2 out=$3 min_w=$4 min_h=$5
shift 5
rm -f "$out"
# The run writes nothing but the picture: the data folder is a scratch one.
scratch=$(mktemp -d)
# Under LeakSanitizer, memory the system libraries keep until exit is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
# The graphics driver is unloaded before the leak check runs, so what it keeps
# shows up without a module name and cannot be suppressed; the unit tests check
# our own code for leaks, the screenshot runs check pictures.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
trap 'rm -rf "$scratch"' EXIT
# A cross-built program and checker run through the emulator (Wine) named here.
read -r -a run <<<"${KV_SHOT_EMULATOR:-}"
if [ -n "${KV_SHOT_DISPLAY:-}" ]; then
  # An X server the caller keeps for all the runs (Wine stays bound to one).
  DISPLAY=$KV_SHOT_DISPLAY APPDATA="$scratch" timeout 120 "${run[@]}" "$program" --shot "$out" "$@"
else
  APPDATA="$scratch" timeout 120 xvfb-run -a -s "-screen 0 1920x1200x24" \
    "${run[@]}" "$program" --shot "$out" "$@"
fi
"${run[@]}" "$checker" "$out" "$min_w" "$min_h"
