#!/usr/bin/env bash
# The program used as a person uses it, in its real window on an X server,
# with real input events (xdotool): a data file made here, three draws (a
# click on the start button held 0 ms, one held 100 ms, the Space key), each
# waited for until its result card shows; a record voided on the records tab;
# a list deleted through its confirm box while Space is pressed on the window
# behind the box, once answered No and once Yes; the window closed with its
# close button. Then the data file must hold exactly the records those
# presses made, the voided one voided, and the list gone.
#   live_test.sh PROGRAM LIVE_CLOSE
# DISPLAY names the X server, bare (no window manager). With KV_LIVE_EMULATOR
# set (wine), PROGRAM is the .exe, run through it; the caller keeps the Wine
# server and the X server.
set -euo pipefail
program=$1 close_tool=$2
read -r -a run <<<"${KV_LIVE_EMULATOR:-}"
# Under the sanitizers, as for the screenshot runs: what the system libraries
# and the graphics driver keep until exit is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

dir=$(mktemp -d)
app_pid= window=
cleanup() {
  if [ -n "$app_pid" ]; then
    # Under Wine the program is a process of its own, named by its window.
    [ -n "$window" ] && kill "$(xdotool getwindowpid "$window" 2>/dev/null)" 2>/dev/null
    kill "$app_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "live test: $*" >&2
  [ -f "$dir/frames.log" ] && { echo "last frames:" >&2; tail -n 3 "$dir/frames.log" >&2; }
  [ -f "$data" ] && { echo "data file:" >&2; cat "$data" >&2; }
  exit 1
}

# ---- the program beside its own data file ----
# A program whose folder can be written keeps its data file there.
cp "$program" "$dir/"
exe=$dir/$(basename "$program")
data=$dir/Korvane-Ruvella資料.dat
# Muted, the shortest spin. List 1 has five names, drawn without repeats;
# list 2 stays when list 1 is deleted.
{
  printf 'VOZAZAZ\t1\n'
  printf 'S\t0\t1\t2\t0\t0\n'
  printf 'L\t1\t抽獎\t1\t1\t0\t0\t\t甲\\n乙\\n丙\\n丁\\n戊\t0\t0\t0\t1\t100\t0\t\n'
  printf 'L\t2\t留下\t1\t1\t0\t0\t\t子\\n丑\t0\t0\t0\t1\t100\t0\t\n'
  printf 'END\n'
} >"$data"

# The frame log says what the stage shows in each frame presented (idle,
# spin, celebration, overlay): the test waits on it.
frames=$dir/frames.log
frames_for_program=$frames
[ -n "${KV_LIVE_EMULATOR:-}" ] && frames_for_program="Z:${frames//\//\\}"
# On Linux with a software renderer the window shows each frame by drawing
# only what changed into the back buffer it keeps; KV_FRAME_CHECK draws each
# such frame whole as well and counts those whose pixels differ.
check=$dir/frame_check.txt
check_for_program=
[ -z "${KV_LIVE_EMULATOR:-}" ] && check_for_program=$check
KV_FRAME_LOG=$frames_for_program KV_FRAME_CHECK=$check_for_program SDL_AUDIODRIVER=dummy \
  "${run[@]}" "$exe" --size 1280x820 >"$dir/program.log" 2>&1 &
app_pid=$!

# ---- finding the windows ----
# The main window's title starts with the program's name; a box's is the name.
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Korvane-Ruvella.+' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && [ -s "$frames" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended at start-up: $(tail -n 5 "$dir/program.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
box_window() { xdotool search --onlyvisible --name '^Korvane-Ruvella$' 2>/dev/null | head -n 1; }

# Points of the window at 1280 x 820 and 96 DPI (as in the golden picture
# tests/data/golden/desktop.png; the records tab as --tab 2 shows it).
start_button="454 766"
card_close="676 605"   # the result card's 收起
list_tab="931 62"
records_tab="1022 62"
delete_list="1084 96"
newest_void="1179 157" # 作廢 on the first (newest) record

# A click at a point of the window, the button held `hold` seconds (0: the
# press and the release go out together, as a touch-pad tap).
click() {
  local x=$1 y=$2 hold=${3:-0.05}
  xdotool mousemove --window "$window" "$x" "$y" sleep 0.05
  if [ "$hold" = 0 ]; then
    xdotool mousedown 1 mouseup 1
  else
    xdotool mousedown 1 sleep "$hold" mouseup 1
  fi
  sleep 0.3
}
# Gives a window the keyboard and presses keys there. A box that has just
# opened may take the focus back a moment later: the keys go once the window
# has held it for a while. Wine on a bare X server leaves the focus to the
# pointer instead (no window holds it), so the pointer rests over the window
# too, away from any button.
keys_on() {
  local w=$1 x=$2 y=$3 focus
  shift 3
  xdotool mousemove --window "$w" "$x" "$y"
  for _ in $(seq 10); do
    xdotool windowfocus "$w" 2>/dev/null || true
    sleep 0.3
    focus=$(xdotool getwindowfocus 2>/dev/null) || focus=
    [ -z "$focus" ] || [ "$focus" = "$w" ] && break
  done
  xdotool key "$@"
}
press_space_on_window() { keys_on "$window" 700 300 space; }

# The phase of the last frame presented (a Windows program ends its lines
# with CR LF).
last_phase() {
  local line
  line=$(tail -n 1 "$frames")
  line=${line%$'\r'}
  echo "${line##* }"
}
# Waits until the last frame shows one of the phases (a regular expression).
wait_phase() {
  local phases=$1 what=$2 tries=${3:-300}
  for _ in $(seq "$tries"); do
    [[ $(last_phase) =~ ^($phases)$ ]] && return 0
    sleep 0.05
  done
  fail "$what"
}
draw() {
  local what=$1
  wait_phase spin "$what did not start a draw" 200
  wait_phase 'celebration|overlay' "no result card after $what" 600
  # The card pops up over half a second; its buttons come with it.
  sleep 1
  click $card_close
  wait_phase idle "the result card after $what did not close" 200
}

# ---- three draws ----
click $start_button 0
draw "a click held 0 ms on the start button"
click $start_button 0.1
draw "a click held 100 ms on the start button"
press_space_on_window
draw "the Space key"

# ---- a record voided ----
click $records_tab
click $newest_void
click $list_tab

# ---- the list deleted through its box, Space pressed behind it ----
# Answered No (Enter: No is the default), then Yes. Whatever reached the
# window meanwhile must not act once the box closes: a Space there would
# start a draw.
for answer in no yes; do
  click $delete_list
  box=
  for _ in $(seq 100); do
    box=$(box_window) || true
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no confirm box for deleting the list"
  sleep 0.5
  # On Windows the box keeps the keyboard while it is open (the window behind
  # it is disabled): a Space pressed on the window goes to the box and presses
  # its default button, No. Under Wine the Space goes with the No answer only.
  if [ $answer = no ] || [ -z "${KV_LIVE_EMULATOR:-}" ]; then
    press_space_on_window
    sleep 0.5
  fi
  box=$(box_window) || true
  if [ -n "$box" ]; then
    # Enter takes the default button; Tab moves to Yes and Space presses it.
    keys=Return
    [ $answer = yes ] && keys="Tab space"
    keys_on "$box" 20 20 $keys
  elif [ -z "${KV_LIVE_EMULATOR:-}" ]; then
    fail "the Space pressed on the window behind the box answered the box"
  fi
  for _ in $(seq 50); do [ -z "$(box_window)" ] && break; sleep 0.1; done
  [ -z "$(box_window)" ] || fail "the confirm box did not take the answer $answer"
  # A draw started by the Space would show now.
  sleep 1
  [ "$(last_phase)" = idle ] || fail "the Space pressed behind the box (answered $answer) started a draw"
done

# ---- closed with the close button ----
"$close_tool" "$window" || fail "the close request could not be sent"
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the window's close button did not end the program"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=

# ---- the data file ----
lists=$(grep -c $'^L\t' "$data" || true)
grep -q $'^L\t2\t留下\t' "$data" && [ "$lists" = 1 ] || fail "the deleted list is still there, or the other one is gone"
records=$(grep $'^R\t' "$data" || true)
count=$(grep -c . <<<"$records" || true)
[ "$count" = 3 ] || fail "$count records, not the 3 the presses made"
# Fields: R, time, list id, voided, in round, list name, rank, winner.
awk -F'\t' '$3 != 1 { exit 1 }' <<<"$records" || fail "a record of another list"
[ "$(cut -f4 <<<"$records" | tr -d '\n')" = 001 ] || fail "not the newest record alone voided"
[ "$(cut -f8 <<<"$records" | sort -u | grep -c '^[甲乙丙丁戊]$')" = 3 ] || fail "the winners are not three names of the list"
if [ -n "$check_for_program" ]; then
  read -r _ partial _ differing <"$check" || fail "no frame check written"
  # Xvfb renders in software (Mesa): frames are drawn in part there.
  [ "${partial:-0}" -gt 0 ] || fail "no frame was drawn only where it changed"
  [ "$differing" = 0 ] || fail "$differing of $partial frames drawn in part differ from the whole frame"
  echo "live test: $partial frames drawn only where they changed, all as the whole frame"
fi
echo "live test: 3 draws (0 ms, 100 ms, Space), one voided, the list deleted behind a box, closed"
