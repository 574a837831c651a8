#!/usr/bin/env bash
# Writes a private apt source list into <folder>: every binary entry of the
# system's own apt configuration, repeated as a source entry, so source
# packages come from the same archives without touching the system's setup.
#   bash scripts/private_apt_sources.sh <folder>
# Afterwards use -o Dir::Etc::sourcelist=<folder>/sources.list
#               -o Dir::Etc::sourceparts=<folder>/sources.list.d
set -euo pipefail
work=${1:?usage: private_apt_sources.sh <folder>}
mkdir -p "$work/sources.list.d"
: > "$work/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$work/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$work/sources.list.d/$(basename "$f")"
done
