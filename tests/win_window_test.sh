#!/usr/bin/env bash
# The first window as a user sees it, under Wine in a virtual desktop of a
# common screen size: the whole window on the screen at 96 DPI on 1366 x 768
# and at 144 DPI on 1920 x 1080. Then a second copy, after its "already open"
# box, brings the first copy's minimised window back.
#   win_window_test.sh <program.exe> <win_window_probe.exe>
# Runs in the caller's Wine prefix and X display (WINEPREFIX, DISPLAY) and
# leaves it at 96 DPI without a virtual desktop.
set -euo pipefail
exe=$1 probe=$2
scratch=$(mktemp -d)
# A copy of its own: the data folder, and so the lock file, is its folder.
cp "$exe" "$scratch/Korvane-Ruvella.exe"
program=$scratch/Korvane-Ruvella.exe
reg() { wine reg "$@" >/dev/null 2>&1; }
restart() {
  wineserver -k
  wineserver -p </dev/null >/dev/null 2>&1
}
cleanup() {
  reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f || true
  reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f || true
  restart
  rm -rf "$scratch"
}
trap cleanup EXIT

# start <screen WxH> <dpi>: the program in a fresh virtual desktop.
start() {
  reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
  reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$1" /f
  reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f
  restart
  (cd "$scratch" && exec timeout 120 wine "$program" </dev/null >/dev/null 2>&1) &
  first=$!
}
stop() {
  wine "$probe" close
  wait "$first" || { echo "the program did not end cleanly" >&2; exit 1; }
}

for screen in "1366x768 96" "1920x1080 144"; do
  set -- $screen
  echo "-- the first window on a $1 screen at $2 DPI"
  start "$1" "$2"
  # Fails unless the whole window lies on the work area.
  wine "$probe" wait || { echo "the window runs off a $1 screen at $2 DPI" >&2; exit 1; }
  if [ "$1" = 1366x768 ]; then
    echo "-- a second copy brings the minimised first one back"
    wine "$probe" minimize || { echo "the window could not be minimised" >&2; exit 1; }
    (cd "$scratch" && exec timeout 60 wine "$program" </dev/null >/dev/null 2>&1) &
    second=$!
    wine "$probe" ok-box || { echo "the second copy showed no box" >&2; exit 1; }
    wait "$second" || { echo "the second copy did not end with status 0" >&2; exit 1; }
    after=$(wine "$probe" state | tr -d '\r')
    echo "first window: $after"
    [[ "$after" == restored* ]] || { echo "the first copy's window stayed minimised" >&2; exit 1; }
  fi
  stop
done
