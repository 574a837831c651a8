#!/usr/bin/env bash
# Idle cost in instructions: the real window at rest under a virtual X server
# with software OpenGL (Mesa llvmpipe), run under Valgrind's callgrind, which
# counts the instructions of every thread (the renderer's too). Unlike the CPU
# time that frame_bench.sh reports, the count does not move with the machine's
# speed, so two builds compare to a percent or two even on a machine whose
# speed drifts; it weighs neither memory stalls nor caches. The waiting
# between frames counts too, and grows on a loaded machine: compare builds
# run side by side, at the same time. Under callgrind the program runs some
# fifty times slower: frames come about once a second, so the count is taken
# over a long stretch of idle frames, and the program's clock is slowed
# (KV_CLOCK_SCALE) so that a counted frame moves the stage on by about as
# much as a frame at the idle rate does. At full speed the wheel's lamps
# take turns in one frame of about eleven, and that frame repaints the whole
# wheel; on the window's own clock they would change in every counted frame.
#
# Usage: bench/idle_instructions.sh [--build DIR] [--size WxH] [--entries N] [--seconds S]
#                                   [--clock-scale X]
# Defaults: ./build, 1280x820, 120 entries, 40 seconds counted, clock scale 0.07.
set -euo pipefail
. "$(dirname "$0")/xvfb_lib.sh"

build=build size=1280x820 entries=120 seconds=40 clock=0.07
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --clock-scale) clock=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

exe=$build/src/main/Korvane-Ruvella
data_tool=$build/bench/bench_frame_data
for f in "$exe" "$data_tool"; do
  [ -x "$f" ] || { echo "missing $f (build the program and bench_frame_data first)" >&2; exit 1; }
done
for tool in xdotool valgrind; do
  command -v "$tool" >/dev/null && continue
  if [ "$(id -u)" = 0 ]; then apt-get install -y "$tool" >/dev/null; else sudo apt-get install -y "$tool" >/dev/null; fi
done

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$exe" "$work/Korvane-Ruvella"
"$data_tool" "$work/Korvane-Ruvella資料.dat" "$entries"
kv_start_xvfb "$work"
log=$work/frames.log
frames() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }

# Nothing is counted until the program is at rest; the renderer's generated
# code is followed as it is made.
(cd "$work" && KV_FRAME_LOG=$log KV_CLOCK_SCALE=$clock exec valgrind --tool=callgrind --smc-check=all \
  --instr-atstart=no --callgrind-out-file="$work/callgrind.out" \
  "$work/Korvane-Ruvella" --size "$size" >/dev/null 2>"$work/valgrind.log") &
app_pid=$!

end=$((SECONDS + 600))
until [ "$(frames)" -ge 20 ]; do
  [ $SECONDS -lt $end ] || { echo "no frames within 600 s" >&2; tail -n 20 "$work/valgrind.log" >&2; exit 1; }
  kill -0 "$app_pid" 2>/dev/null || { echo "the program ended" >&2; tail -n 20 "$work/valgrind.log" >&2; exit 1; }
  sleep 1
done
# The idle repaint rate is the focused window's.
win=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n1)
xdotool windowfocus "$win" 2>/dev/null || true
sleep 10
grep -qv " idle\$" <(tail -n 5 "$log") && { echo "the program is not at rest" >&2; exit 1; }

first=$(frames)
callgrind_control -i on "$app_pid" >/dev/null
sleep "$seconds"
callgrind_control -i off "$app_pid" >/dev/null
last=$(frames)
callgrind_control -d "$app_pid" >/dev/null
for _ in $(seq 50); do
  ls "$work"/callgrind.out.* >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1

instructions=$(grep -h "^totals:" "$work"/callgrind.out.* | awk '{s += $2} END {print s + 0}')
echo "window $size, $entries entries, $seconds s counted, $((last - first)) idle frames"
# The idle rate is a frame every 50 ms and a little: compare this with it.
span=$(awk -v a="$first" -v b="$last" 'NR == a {t0 = $1} NR == b {t1 = $1} END {print t1 - t0}' "$log")
python3 -c "n = max(1, $last - $first); print('program clock a frame: %.0f ms' % ($span * $clock / n * 1000))"
python3 -c "import sys; n = max(1, $last - $first); print('instructions a frame: %.1f million' % ($instructions / n / 1e6))"
