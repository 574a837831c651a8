#!/usr/bin/env bash
# The program's start-up as a script sees it: failures end with status 1 and
# a line on standard error, never a silent 0, a run that stays unseen, or a
# kill by a file-size limit; and its end by a signal, which goes through the
# exit as a closed window does.
#   startup_test.sh <program>
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A copy of its own: the data folder, and so the lock file, is the program's folder.
cp "$program" "$scratch/Korvane-Ruvella"
program=$scratch/Korvane-Ruvella
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect <name> <status> <text on standard error, or ""> -- command...
expect() {
  local name=$1 want=$2 text=$3
  shift 4
  local status=0
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" = "$want" ] || fail "$name: status $status, expected $want; stderr: $(cat "$scratch/err")"
  if [ -n "$text" ] && ! grep -q -- "$text" "$scratch/err"; then
    fail "$name: standard error lacks \"$text\": $(cat "$scratch/err")"
  fi
}

# No display at all: the failure, quickly, and the lock released. The
# program's own line is the only one, also where no runtime folder is set
# (the Wayland library would complain of it first).
expect no-display 1 "畫面開不起來" -- \
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR timeout 20 "$program"
[ "$(wc -l <"$scratch/err")" = 1 ] || fail "no-display: more than the program's line: $(cat "$scratch/err")"
[ -e "$scratch/Korvane-Ruvella資料.lock" ] && fail "no-display: the lock file stayed"
[ -e "$scratch/Korvane-Ruvella資料.dat" ] && fail "no-display: a data file was written"

# WAV export: a missing folder fails; a good one gets the seven files.
expect wav-missing-folder 1 "Tick.wav" -- timeout 60 "$program" --wav "$scratch/missing"
mkdir "$scratch/wav"
expect wav-ok 0 "" -- timeout 60 "$program" --wav "$scratch/wav"
[ "$(ls "$scratch/wav" | wc -l)" = 7 ] || fail "wav-ok: $(ls "$scratch/wav")"

# A file-size limit (1 KiB) makes the writes fail with EFBIG, not kill the
# program with SIGXFSZ (status 153).
mkdir "$scratch/wav-limited"
expect wav-file-size-limit 1 "Tick.wav" -- \
  bash -c 'ulimit -f 1 && exec "$@"' limit timeout 60 "$program" --wav "$scratch/wav-limited"

# A screenshot that cannot be written (left out where KV_STARTUP_NO_SHOT is set:
# the ThreadSanitizer build runs no screen).
if command -v Xvfb >/dev/null && [ -z "${KV_STARTUP_NO_SHOT:-}" ]; then
  expect shot-missing-folder 1 "截圖存檔失敗" -- \
    env APPDATA="$scratch" timeout 120 bash "$(dirname "$0")/with_xvfb.sh" 1280x900 \
    "$program" --shot "$scratch/missing/x.png"
fi

# A termination request or a hang-up ends a running window as closing it
# does: through the exit (which writes a pending save), status 0, the lock
# released. KV_FRAME_LOG says when the window's frames run. (Left out where
# KV_STARTUP_NO_SHOT is set, as the screenshot above: a window draws through
# Mesa, whose threads are not ours.)
if command -v Xvfb >/dev/null && [ -z "${KV_STARTUP_NO_SHOT:-}" ]; then
  for sig in TERM HUP; do
    rm -f "$scratch/frames" "$scratch/pid"
    env APPDATA="$scratch" KV_FRAME_LOG="$scratch/frames" timeout 120 \
      bash "$(dirname "$0")/with_xvfb.sh" 900x600 \
      bash -c 'echo $$ >"$0/pid"; exec "$1"' "$scratch" "$program" >/dev/null 2>"$scratch/err" &
    runner=$!
    for _ in $(seq 600); do
      [ -s "$scratch/frames" ] && break
      sleep 0.1
    done
    if [ ! -s "$scratch/frames" ]; then
      fail "signal $sig: the window never drew a frame: $(cat "$scratch/err")"
      kill "$runner" 2>/dev/null
      wait "$runner" 2>/dev/null
      continue
    fi
    kill -"$sig" "$(cat "$scratch/pid")"
    status=0
    wait "$runner" || status=$?
    [ "$status" = 0 ] || fail "signal $sig: status $status, expected 0; stderr: $(cat "$scratch/err")"
    [ -e "$scratch/Korvane-Ruvella資料.lock" ] && fail "signal $sig: the lock file stayed"
  done
fi

exit $((failures > 0))
