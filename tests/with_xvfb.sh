#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and exits with the
# command's status. The server picks a free display number itself, so many of
# these can run side by side (xvfb-run -a races for the number and can fail
# in its own clean-up). It keeps what a client set on the root window (-noreset)
# after that client left, as a desktop session does.
#   with_xvfb.sh <width>x<height> command...
set -uo pipefail
screen=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "with_xvfb: the X server did not start" >&2
  exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display") "$@"
