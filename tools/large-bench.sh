#!/usr/bin/env bash
# Frame cost of large user structures at 1920x1080: makes helix bundles of 1,000, 10,000
# and 100,000 atoms and prints read, build, frame ratio to the floor and memory per atom.
# Uses $DISPLAY, or a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:${BENCH_DISPLAY:-99}
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi
files=()
for n in ${ATOMS:-1000 10000 100000}; do
  python3 tools/make_structure.py --atoms "$n" --format pdb "$work/bundle_$n.pdb"
  files+=("$work/bundle_$n.pdb")
done
"$build/glimmerdrift_large_bench" "$@" "${files[@]}"
