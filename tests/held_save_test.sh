#!/usr/bin/env bash
# A save refused while another program holds the data file (as a virus
# scanner or a sync client does, without sharing its deletion), under Wine:
# a draw ends while the file is held, the holder lets go two seconds later,
# the window is closed; the data file must then hold the draw's record.
#   held_save_test.sh <Korvane-Ruvella.exe> <hold_file.exe>
# Needs WINEPREFIX, a running Wine server and DISPLAY (an X server), as
# scripts/test_windows.sh sets them up.
set -uo pipefail
exe=$1 holder=$2
scratch=$(mktemp -d)
program_pid= holder_pid=
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAILED: held save: $*" >&2
  exit 1
}

# The data file lives beside the program: a copy of its own, with a list of
# three names, two-second spins and the sound off.
cp "$exe" "$scratch/Korvane-Ruvella.exe"
data="$scratch/Korvane-Ruvella資料.dat"
temp="$scratch/Korvane-Ruvella資料.tmp"
printf 'VOZAZAZ\t1\nS\t0\t1\t2\t0\t0\nL\t1\t尾牙\t0\t1\t0\t0\t\t甲\\n乙\\n丙\t0\t0\t0\t1\t100\t1\t\nEND\n' >"$data"

wine "$scratch/Korvane-Ruvella.exe" </dev/null >"$scratch/program.log" 2>&1 &
program_pid=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --name '^Korvane-Ruvella' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the window never opened: $(cat "$scratch/program.log")"
sleep 2  # the first frames

wine "$holder" "$(winepath -w "$data")" "$(winepath -w "$temp")" 2 60 >"$scratch/holder.log" 2>&1 &
holder_pid=$!
for _ in $(seq 200); do
  grep -qs held "$scratch/holder.log" && break
  sleep 0.1
done
grep -q held "$scratch/holder.log" || fail "the holder did not open the file: $(cat "$scratch/holder.log")"

# Space starts a draw: the window takes the keyboard first.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 640 400 click 1
xdotool key --window "$window" space
wait "$holder_pid"
status=$?
holder_pid=
[ "$status" = 0 ] || fail "the draw's save never came while the file was held (status $status): $(cat "$scratch/holder.log")"

# Let the program try again, then close the window as a user does.
sleep 3
wine taskkill /im Korvane-Ruvella.exe >/dev/null 2>&1
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the program did not end when its window was closed (a box on the screen?)"
fi
program_pid=
records=$(grep -c $'^R\t' "$data")
[ "$records" = 1 ] || fail "the data file holds $records records, not the draw's one"
[ -e "$temp" ] && fail "a temporary file was left beside the data file"
echo "held save: the draw's record reached the data file after the holder let go"
