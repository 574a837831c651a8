#!/usr/bin/env bash
# scripts/run.sh changes to the repository root before it starts the program:
# the path values the caller gave are made absolute against the caller's
# folder first, and nothing else is touched.
#   run_paths_test.sh <scripts folder>
set -uo pipefail
source "$1/caller_paths.sh"
failures=0
# check <expected arguments, one a line> -- <arguments>
check() {
  local want=$1
  shift 2
  kv_resolve_caller_paths "$@"
  local got
  got=$(printf '%s\n' "${kv_args[@]}")
  if [ "$got" != "$want" ]; then
    echo "FAILED: $* gave:" >&2
    printf '  %s\n' "${kv_args[@]}" >&2
    failures=$((failures + 1))
  fi
}
caller=$(mktemp -d)
trap 'rm -rf "$caller"' EXIT
cd "$caller" || exit 1

check "--shot
$caller/picture.png" -- --shot picture.png
check "--data
$caller/old/名單 2025.dat
--import
$caller/../in.csv
--wav
$caller/sounds" -- --data "old/名單 2025.dat" --import ../in.csv --wav sounds
# Absolute paths and the other options' values stay as they are.
check "--shot
/tmp/a.png
--size
900x560
--mobile
--tab
2" -- --shot /tmp/a.png --size 900x560 --mobile --tab 2
# A value that is itself an option is read as both by the program.
check "--data
--mobile" -- --data --mobile
# An empty folder for --wav is the current folder: the caller's.
check "--wav
$caller" -- --wav ""
# A value option at the end has no value.
check "--mobile
--shot" -- --mobile --shot
check "" --
exit $((failures > 0))
