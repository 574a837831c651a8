#!/usr/bin/env bash
# Frame benchmark: the real window under a virtual X server with software
# OpenGL (Mesa llvmpipe), pinned to chosen cores. It starts on a 120-entry
# wheel, waits in idle, presses Space (spin, then the celebration and the
# result overlay), closes the overlay with Escape and waits in idle again.
# Every presented frame is logged by the program (KV_FRAME_LOG: wall time and
# the process's CPU time over all threads); the table gives per phase the
# frames a second, the CPU time a frame, the share of one core used and the
# longest frame ("pop-in": the result card's first 0.75 s).
#
# Usage: bench/frame_bench.sh [--build DIR] [--cores LIST] [--size WxH] [--entries N]
#                             [--keep-log FILE]
# Defaults: ./build, cores 0,1, 1280x820, 120 entries. Other programs running
# on the same cores change the figures: compare runs made under the same load.
set -euo pipefail
. "$(dirname "$0")/xvfb_lib.sh"

build=build cores=0,1 size=1280x820 entries=120 keep_log=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --keep-log) keep_log=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

exe=$build/src/main/Korvane-Ruvella
data_tool=$build/bench/bench_frame_data
for f in "$exe" "$data_tool"; do
  [ -x "$f" ] || { echo "missing $f (build the program and bench_frame_data first)" >&2; exit 1; }
done
if ! command -v xdotool >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y xdotool >/dev/null; else sudo apt-get install -y xdotool >/dev/null; fi
fi

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program keeps its data beside itself when that folder is writable.
cp "$exe" "$work/Korvane-Ruvella"
"$data_tool" "$work/Korvane-Ruvella資料.dat" "$entries"

kv_start_xvfb "$work"
log=$work/frames.log

KV_FRAME_LOG=$log taskset -c "$cores" "$work/Korvane-Ruvella" --size "$size" >/dev/null 2>&1 &
app_pid=$!

# Waits until the log holds a frame of phase $1 (or $2 seconds pass).
wait_phase() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -f "$log" ] && tail -n1 "$log" | grep -q " $1\$" && return 0
    sleep 0.1
  done
  echo "no '$1' frame within $2 s" >&2
  return 1
}

wait_phase idle 30
sleep 2
win=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n1)
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 4                                   # idle
xdotool key --clearmodifiers space        # spin (6 s), celebration, overlay
wait_phase spin 10
wait_phase overlay 40
sleep 4                                   # overlay with nothing flying
xdotool key --clearmodifiers Escape
wait_phase idle 10
sleep 5                                   # idle again
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=

[ -n "$keep_log" ] && cp "$log" "$keep_log"
echo "cores $cores ($(nproc) on the machine), window $size, $entries entries, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$log" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
rows = [(float(w), float(c), p) for w, c, p in rows]
start = rows[0][0]
stats = {}
# Frame to frame steps within one phase, after the first two seconds of start-up.
for (w0, c0, p0), (w1, c1, p1) in zip(rows, rows[1:]):
    if p0 != p1 or w0 - start < 2.0:
        continue
    s = stats.setdefault(p1, [0, 0.0, 0.0, 0.0])
    s[0] += 1; s[1] += w1 - w0; s[2] += c1 - c0; s[3] = max(s[3], w1 - w0)
print(f"{'phase':<12}{'frames':>8}{'fps':>8}{'CPU ms/frame':>14}{'% of a core':>13}{'slowest ms':>12}")
for p in ("spin", "celebration", "pop-in", "overlay", "idle"):
    if p not in stats:
        print(f"{p:<12}{'-':>8}"); continue
    n, wall, cpu, slowest = stats[p]
    print(f"{p:<12}{n:>8}{n / wall:>8.1f}{1000 * cpu / n:>14.1f}{100 * cpu / wall:>13.0f}"
          f"{1000 * slowest:>12.1f}")
PY
