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
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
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
  display=$KV_SHOT_DISPLAY
else
  # A server of our own that picks a free display number itself, so that many
  # screenshot runs can go side by side (xvfb-run -a races for the number).
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
    sleep 0.05
  done
  display=:$(head -n 1 "$scratch/display")
fi
DISPLAY=$display APPDATA="$scratch" timeout 120 "${run[@]}" "$program" --shot "$out" "$@"
golden="$(dirname "$0")/data/golden/$(basename "$out")"
if [ -z "${KV_SHOT_EMULATOR:-}" ] && [ -z "${KV_SHOT_NO_GOLDEN:-}" ] && [ -f "$golden" ]; then
  "$checker" "$out" "$min_w" "$min_h" --golden "$golden"
else
  "${run[@]}" "$checker" "$out" "$min_w" "$min_h"
fi
