#!/usr/bin/env bash
# Fuzzes one reader with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   bash scripts/fuzz.sh TARGET [SECONDS]
# TARGET is one of: zip cfb xlsx xlsb xls ods text data_file; SECONDS (default
# 600) is how long libFuzzer runs. It builds the fuzz targets with clang into
# build-fuzz/ (KV_FUZZ_BUILD to change), installing clang and its runtime
# libraries when missing, makes the seed inputs, and runs the target with a
# 2 GB memory limit and a time limit per input. The inputs it finds worth
# keeping stay in build-fuzz/corpus/TARGET for the next run; crashes are
# copied into fuzz/regressions/TARGET/, which the tests replay (fuzz_replay_*).
set -euo pipefail
cd "$(dirname "$0")/.."

targets="zip cfb xlsx xlsb xls ods text data_file"
target=${1:-}
seconds=${2:-600}
if [[ -z "$target" || " $targets " != *" $target "* ]]; then
  echo "usage: $0 TARGET [SECONDS]; TARGET one of: $targets" >&2
  exit 2
fi

# Debian's clang with the sanitizer and libFuzzer runtimes; only this script needs them.
need=()
command -v clang++ >/dev/null || need+=(clang)
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  need+=(libclang-rt-dev)
fi
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
bash scripts/deps.sh

dir=${KV_FUZZ_BUILD:-build-fuzz}
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
extra=()
if command -v ccache >/dev/null; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ -n "${KV_IMGUI_SOURCE_DIR:-}" ]; then extra+=(-DKV_IMGUI_SOURCE_DIR="$KV_IMGUI_SOURCE_DIR"); fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DKV_LIBFUZZER=ON -DKV_TESTS=OFF -DKV_BENCH=OFF -DKV_WERROR=OFF "${extra[@]}" >/dev/null
fi
cmake --build "$dir" -j "${KV_JOBS:-3}" --target "fuzz_$target" fuzz_make_seeds

"$dir/fuzz/fuzz_make_seeds" "$dir/seeds"
corpus="$dir/corpus/$target"
crashes="$dir/crashes/$target"
mkdir -p "$corpus" "$crashes" "$dir/seeds/$target"
inputs=("$corpus" "$dir/seeds/$target" tests/data)
if [ -d "fuzz/regressions/$target" ]; then inputs+=("fuzz/regressions/$target"); fi

status=0
"$dir/fuzz/fuzz_$target" -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" \
  -print_final_stats=1 -artifact_prefix="$crashes/" "${inputs[@]}" || status=$?

shopt -s nullglob
found=("$crashes"/*)
if ((${#found[@]})); then
  mkdir -p "fuzz/regressions/$target"
  cp "${found[@]}" "fuzz/regressions/$target/"
  echo "Kept ${#found[@]} input(s) in fuzz/regressions/$target/: replay with" \
    "$dir/fuzz/fuzz_$target fuzz/regressions/$target/<file>"
fi
exit "$status"
