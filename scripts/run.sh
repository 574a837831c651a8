#!/usr/bin/env bash
# Installs what the program needs (when missing), builds it and starts the
# window. Any arguments are passed to the program (for example --mobile).
#   bash scripts/run.sh [program options...]
set -euo pipefail
# Paths the caller gave are the caller's, not the repository root's.
source "$(dirname "$0")/caller_paths.sh"
kv_resolve_caller_paths "$@"
cd "$(dirname "$0")/.."

bash scripts/deps.sh

cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKV_WERROR=OFF -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build build-run --target Korvane-Ruvella -j "$(nproc)"
exec build-run/src/main/Korvane-Ruvella "${kv_args[@]}"
