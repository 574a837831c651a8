#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: once in a normal
# build with warnings as errors, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, the test programs that start threads under
# ThreadSanitizer, then the Windows build under Wine.
#   bash scripts/test.sh            both builds
#   bash scripts/test.sh --quick    the normal build only
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/format_check.sh

jobs=$(nproc)
run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== build and test"
# Optimised without debug information: the quickest build to make and to run.
run_build build -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"

if [ "${1:-}" != "--quick" ]; then
  echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_build build-asan -DKV_SANITIZE=ON -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1"
fi

if [ "${1:-}" != "--quick" ]; then
  # Only the programs that start threads, and no screenshot run (see
  # tests/CMakeLists.txt). A report stops the program: its test fails.
  echo "== the threaded test programs under ThreadSanitizer"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_build build-tsan -DKV_THREAD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1"
fi

if [ "${1:-}" != "--quick" ]; then
  echo "== the Windows build under Wine"
  KV_JOBS=$jobs bash scripts/test_windows.sh build
fi
