#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# (.clang-format at the root); lists the files. `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
# One clang-format for all the files (started once a file it took seconds): it
# names each file that differs, a line a difference.
status=0
out=$({ git ls-files -z '*.cpp' '*.h' 2>/dev/null ||
        find src tests bench fuzz cmake \( -name '*.cpp' -o -name '*.h' \) -print0; } |
      xargs -0 clang-format --dry-run -Werror 2>&1) || status=$?
if ((status)); then
  drift=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning): code should be clang-formatted' <<<"$out" |
          cut -d: -f1 | sort -u) || true
  if [ -z "$drift" ]; then
    echo "$out" >&2
    echo "clang-format failed" >&2
    exit 1
  fi
  echo "These files are not formatted (clang-format -i FILE):" >&2
  sed 's/^/  /' <<<"$drift" >&2
  exit 1
fi
echo "format: every C++ file is formatted"
