#!/usr/bin/env bash
# Start-up and memory at rest of the real window, under a virtual X server with
# software OpenGL (Mesa llvmpipe), pinned to chosen cores. Each run starts the
# program afresh and gives:
#   - start: from the exec to the first presented frame (the first line of the
#     program's KV_FRAME_LOG, watched by a poller a fraction of a millisecond
#     apart), and the CPU time the process had used by then (all threads, as
#     that line gives it: less swayed by other load than the wall time);
#   - at rest: once the window has settled (three seconds on, then the
#     resident size steady for two seconds running: the background font build
#     done), the resident size (VmRSS), its peak (VmHWM), its anonymous (heap,
#     textures) and file-backed shares from /proc, and the CPU time used.
# The table gives every run and the median.
#
# Usage: bench/memory_start.sh [--build DIR] [--cores LIST] [--size WxH] [--entries N]
#                              [--runs N]
# Defaults: ./build, cores 0-5, 1280x820, the program's own first-run data
# (--entries N starts on a wheel of N entries instead), 5 runs. Other programs
# running on the same cores change the figures: compare runs made under the
# same load.
set -euo pipefail
. "$(dirname "$0")/xvfb_lib.sh"

build=build cores=0-5 size=1280x820 entries= runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

exe=$build/src/main/Korvane-Ruvella
data_tool=$build/bench/bench_frame_data
[ -x "$exe" ] || { echo "missing $exe (build the program first)" >&2; exit 1; }
if [ -n "$entries" ] && [ ! -x "$data_tool" ]; then
  echo "missing $data_tool (build bench_frame_data first)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

kv_start_xvfb "$work"

echo "cores $cores ($(nproc) on the machine), window $size," \
  "${entries:-first-run} entries, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$exe" "$work" "$cores" "$size" "$runs" "${entries:-}" "$data_tool" <<'PY'
import os, shutil, statistics, subprocess, sys, time

exe, work, cores, size, runs, entries, data_tool = sys.argv[1:8]
tick = os.sysconf("SC_CLK_TCK")

def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon", "RssFile"):
                out[key] = int(value.split()[0]) / 1024.0  # MiB
    return out

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime

def one_run(n):
    folder = os.path.join(work, f"run{n}")
    os.mkdir(folder)
    # The program keeps its data beside itself when that folder is writable.
    program = os.path.join(folder, "Korvane-Ruvella")
    shutil.copy(exe, program)
    if entries:
        subprocess.run([data_tool, os.path.join(folder, "Korvane-Ruvella資料.dat"), entries],
                       check=True, stdout=subprocess.DEVNULL)
    log = os.path.join(folder, "frames.log")
    env = dict(os.environ, KV_FRAME_LOG=log)
    begin = time.monotonic()
    proc = subprocess.Popen(["taskset", "-c", cores, program, "--size", size], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = None
    try:
        while first is None:
            if proc.poll() is not None:
                raise SystemExit(f"the program ended with status {proc.returncode}")
            try:
                if os.path.getsize(log) > 0:
                    first = time.monotonic() - begin
                    break
            except FileNotFoundError:
                pass
            if time.monotonic() - begin > 30:
                raise SystemExit("no frame within 30 s")
            time.sleep(0.0002)
        # At rest: three seconds on, then the resident size steady (within
        # 1 MiB) for two seconds running.
        time.sleep(3)
        calm = 0
        last = status(proc.pid)["VmRSS"]
        deadline = time.monotonic() + 60
        while calm < 4 and time.monotonic() < deadline:
            time.sleep(0.5)
            now = status(proc.pid)["VmRSS"]
            calm = calm + 1 if abs(now - last) < 1.0 else 0
            last = now
        settled = time.monotonic() - begin
        with open(log) as f:
            first_cpu = float(f.readline().split()[1]) * 1000.0
        mem = status(proc.pid)
        mem["first_cpu"] = first_cpu
        mem["cpu"] = cpu_seconds(proc.pid)
    finally:
        proc.terminate()
        proc.wait()
    return first * 1000.0, settled, mem

rows = [one_run(n) for n in range(int(runs))]
cols = ("first_cpu", "VmRSS", "VmHWM", "RssAnon", "RssFile", "cpu")
print(f"{'run':<7}{'start ms':>9}{'CPU ms':>7}{'settled s':>10}{'RSS MiB':>9}{'peak MiB':>9}"
      f"{'anon MiB':>9}{'file MiB':>9}{'CPU s':>7}")
def line(name, start, settled, m):
    print(f"{name:<7}{start:>9.0f}{m['first_cpu']:>7.0f}{settled:>10.1f}{m['VmRSS']:>9.0f}"
          f"{m['VmHWM']:>9.0f}{m['RssAnon']:>9.0f}{m['RssFile']:>9.0f}{m['cpu']:>7.2f}")
for i, (start, settled, m) in enumerate(rows):
    line(str(i + 1), start, settled, m)
med = statistics.median
line("median", med(r[0] for r in rows), med(r[1] for r in rows),
     {k: med(r[2][k] for r in rows) for k in cols})
PY
