#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, its tests run under Wine.
# Builds the .exe and the platform, import and start-up tests, checks what the
# .exe carries (manifest, icon, version information), then, in a fresh Wine
# prefix, runs those tests, "--selftest", the screenshot runs under Xvfb
# (through ctest), "--wav", whose samples must match the Linux build's, the
# live-window test, a draw whose save meets a data file held by another
# program, a screenshot run at 144 DPI, whose text must be as sharp as at 96
# DPI, and the first window on small and high-DPI screens.
#   bash scripts/test_windows.sh [linux build folder]
# The Linux build folder (default: build) gives the reference WAV files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}

# ---- packages ----
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine xvfb xauth fonts-noto-cjk fonts-hanazono libstb-dev dpkg-dev
  xdotool libx11-dev libxml2-utils)
source scripts/apt_lib.sh
kv_apt_install_missing "${packages[@]}"

# ---- a Wine prefix of our own ----
# The build runs Wine too (the UI text generator).
WINEPREFIX=$(mktemp -d /tmp/kv-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One virtual X server and one Wine server for every run: Wine binds its
# desktop to the first display it sees, and a Wine server started afresh costs
# seconds a run.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
# Large enough for the 144-DPI window (1920 x 1230 pixels and its frame).
Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display KV_SHOT_DISPLAY=$display
wineserver -p
wineboot -i >/dev/null 2>&1 || true
# The screenshots want Chinese glyphs: the Noto CJK collections stand in for
# the Windows fonts the program looks for.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
noto=/usr/share/fonts/opentype/noto
[ -f "$noto/NotoSansCJK-Regular.ttc" ] && ln -sf "$noto/NotoSansCJK-Regular.ttc" "$fonts/msjh.ttc"
[ -f "$noto/NotoSansCJK-Bold.ttc" ] && ln -sf "$noto/NotoSansCJK-Bold.ttc" "$fonts/msjhbd.ttc"
# Hanazono Mincho B stands in for SimSun-ExtB, the rare-ideograph face.
hana=/usr/share/fonts/truetype/hanazono/HanaMinB.ttf
[ -f "$hana" ] && ln -sf "$hana" "$fonts/simsunb.ttf"

# ---- build ----
jobs=${KV_JOBS:-$(nproc)}
deps="$root/build-win-deps"
KV_JOBS=$jobs bash scripts/build_win_deps.sh "$deps"
# Optimised without debug information, as the Linux build in test.sh.
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DKV_WERROR=ON -DKV_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DKV_WIN_PREFIX="$deps/prefix" \
  -DKV_IMGUI_SOURCE_DIR="$deps/src/imgui" >/dev/null
cmake --build build-win -j "$jobs" --target Korvane-Ruvella test_platform test_import test_main shot_check \
  win_window_probe hold_file
exe="$root/build-win/src/main/Korvane-Ruvella.exe"
# The Wine run of the build (the UI text generator) leaves the prefix's
# services slow to answer; a new server starts them afresh.
wineserver -k
wineserver -p

# ---- what the .exe carries ----
# Read back from the file as Explorer and the loader find them: the manifest
# (well-formed XML, or Windows refuses to start the program), the icon at each
# size, the version information, and no symbols. Every run below starts this
# .exe, so it also runs with them.
echo "== Windows: the manifest, icon and version information of the .exe"
x86_64-w64-mingw32-objdump -p "$exe" >build-win/exe_headers.txt
grep -q 'Resource Directory \[\.rsrc\]' build-win/exe_headers.txt ||
  { echo "the .exe has no resource section" >&2; exit 1; }
c++ -std=c++20 -O2 tests/exe_resources.cpp -o build-win/exe_resources
build-win/exe_resources "$exe" build-win/src/main/Korvane-Ruvella.ico build-win/manifest.xml
xmllint --noout build-win/manifest.xml
[ -s "$exe.debug" ] || { echo "no debugging information beside the .exe" >&2; exit 1; }

# ---- the WAV clips ----
echo "== Windows: --wav against the Linux build"
wav_ok=1
if [ -x "$linux_build/src/main/Korvane-Ruvella" ]; then
  ref=$(mktemp -d) got=$(mktemp -d)
  "$linux_build/src/main/Korvane-Ruvella" --wav "$ref"
  wine "$exe" --wav "$got" </dev/null
  c++ -std=c++20 -O2 tests/wav_compare.cpp -o build-win/wav_compare
  build-win/wav_compare "$ref" "$got" 1 || wav_ok=0
  rm -rf "$ref" "$got"
else
  echo "no Linux build in $linux_build: the clips are not compared" >&2
  wav_ok=0
fi

# What a console run writes to a pipe: UTF-8, LF line ends, every check passed.
echo "== Windows: --selftest through a pipe"
wine "$exe" --selftest </dev/null >build-win/selftest.txt
if grep -q $'\r' build-win/selftest.txt || ! iconv -f UTF-8 -t UTF-8 build-win/selftest.txt >/dev/null ||
   [ "$(grep -c '^\[OK\] ' build-win/selftest.txt)" != 56 ] || [ "$(tail -n 1 build-win/selftest.txt)" != "全部通過" ]; then
  cat -A build-win/selftest.txt | head -n 60
  echo "the self-test's piped output is not 56 passed checks in UTF-8 with LF line ends" >&2
  exit 1
fi
echo "56 checks passed, UTF-8 with LF line ends"

# Without a sound card (as in CI) the program's runs take the sound engine's
# no-device path; the waveOut output itself is tried on ALSA's silent device.
echo "== Windows: waveOut on a silent device"
alsa_home="$WINEPREFIX/alsa-home"
mkdir -p "$alsa_home"
echo 'pcm.!default { type null }' >"$alsa_home/.asoundrc"
audio_log=$(HOME=$alsa_home wine build-win/tests/test_platform.exe --gtest_filter='AudioOutputDevice.*' 2>&1 </dev/null) ||
  { echo "$audio_log"; exit 1; }
echo "$audio_log" | tail -n 1
grep -q '^\[  PASSED  \] 1 test' <<<"$audio_log" || { echo "$audio_log"; echo "waveOut was not tested" >&2; exit 1; }

# ---- the tests under Wine ----
echo "== Windows: platform tests, self-test and screenshots under Wine"
# Test programs that were not built for Windows show up as *_NOT_BUILT. ctest
# lists the programs' cases first, through Wine: the runs above have started
# the prefix's services (the first run after a server start keeps its output
# open while they run). The runs wait on Wine more than they compute (18 s of
# processor time in 85 s one at a time), so twice as many as the cores.
(cd build-win && ctest --output-on-failure -j "$((jobs * 2))" --timeout 600 -E "_NOT_BUILT$" -LE '^(import|main)$')

# The import and start-up tests run whole, one Wine process a program: started
# once per test (as ctest does) they would take minutes. The readers'
# byte-flipping loops are the same code on every system and run in the Linux
# builds; under Wine they would take most of a minute.
echo "== Windows: import and start-up tests under Wine"
for t in import main; do
  log=build-win/test_$t.txt
  wine "build-win/tests/test_$t.exe" --gtest_filter='-*SurvivesTruncationAndBitFlips*:*ZipBombsFailQuickly*' \
    </dev/null >"$log" 2>&1 || { cat "$log"; echo "test_$t failed under Wine" >&2; exit 1; }
  echo "test_$t: $(grep -c '^\[       OK \]' "$log") passed, 0 failed"
done

# ---- the live window ----
# The .exe used as a person uses it, with real input events, as on Linux
# (tests/live_test.sh): quick clicks, Space, a record voided, a list deleted
# through its box with Space pressed behind it, the close button. At 96 DPI:
# the script clicks at the points of a 1280 x 820 window.
echo "== Windows: the live-window test under Wine"
c++ -std=c++20 -O2 tests/live_close.cpp -lX11 -o build-win/live_close
KV_LIVE_EMULATOR=wine timeout 300 bash tests/live_test.sh "$exe" build-win/live_close

# ---- a save while the data file is held ----
# Another program holds the data file (as scanners and sync clients do) while
# a draw ends, and lets go two seconds later: the record must still reach it.
echo "== Windows: a draw's save while another program holds the data file"
bash tests/held_save_test.sh "$exe" build-win/tests/hold_file.exe

# ---- high DPI ----
# A prefix set to 144 DPI (150 % scaling): the window opens at 1280 x 820
# points, 1920 x 1230 pixels, drawn at that resolution, its text as sharp as
# in the 96-DPI picture of the same window (the widths of text edges compared,
# in pixels).
echo "== Windows: a screenshot run at 144 DPI"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k
wineserver -p
shot96=build-win/tests/shots/desktop.png
shot144=build-win/tests/shots/desktop_144dpi.png
rm -f "$shot144"
dpi_data=$(mktemp -d)
APPDATA=$dpi_data timeout 120 wine "$exe" --shot "$shot144" </dev/null
rm -rf "$dpi_data"
c++ -std=c++20 -O2 tests/text_sharpness.cpp -o build-win/text_sharpness
size=$(od -An -tu1 -j16 -N8 "$shot144" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
[ "$size" = 1920x1230 ] || { echo "the 144-DPI picture is $size, not 1920x1230" >&2; exit 1; }
# The side panel's list (ImGui's font atlas) and the line under the start
# button (the stage glyph cache).
build-win/text_sharpness "$shot96" "$shot144" 925 225 260 180
build-win/text_sharpness "$shot96" "$shot144" 340 801 260 18

# ---- the window on common screens ----
# In a Wine virtual desktop of 1366 x 768 at 96 DPI and of 1920 x 1080 at
# 144 DPI the whole first window is on the screen; a second copy brings the
# first one's minimised window back.
echo "== Windows: the first window on small and high-DPI screens"
bash tests/win_window_test.sh "$exe" build-win/tests/win_window_probe.exe

((wav_ok)) || { echo "the Windows clips differ from the Linux ones" >&2; exit 1; }
