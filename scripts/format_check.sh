#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# (.clang-format at the root); lists the files. `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
drift=()
while IFS= read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || drift+=("$f")
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz cmake -name '*.cpp' -o -name '*.h')
if ((${#drift[@]})); then
  echo "These files are not formatted (clang-format -i FILE):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "format: every C++ file is formatted"
