#!/bin/bash
# Where the saver's CPU goes on Mesa llvmpipe, by perf samples of the running saver:
#
#   bash tools/frame-profile.sh [MOLECULE] [SETTLE] [SECONDS]    (as root; needs linux-perf)
#
# The saver runs full screen on a virtual display of its own at 1920x1080 with the
# benchmark's look and seed (melatonin, from 23 s, for 5 s by default). It prints the share of
# all samples in our own thread and in the driver's rasterizer threads, and within those the
# driver's clearing of colour and depth (its `rep stos` loops), the code the driver compiled
# at run time (the pixel and vertex programs), the rest of the driver, and our own code.
set -euo pipefail
cd "$(dirname "$0")/.."
molecule=${1:-melatonin}
settle=${2:-23}
seconds=${3:-5}
build=${GD_BUILD_DIR:-build}
command -v perf >/dev/null || { echo "frame-profile.sh: no perf (Debian linux-perf)" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target glimmerdrift >/dev/null

work=$(mktemp -d)
for n in $(seq 200 260); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset -s 0 -dpms >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display XDG_CONFIG_HOME=$work GLIMMERDRIFT_MOLECULE=$molecule GLIMMERDRIFT_LOOK=15 \
  GLIMMERDRIFT_SEED=1 "$build/glimmerdrift" /s &
saver=$!
sleep "$settle"
driver=$(awk '$6 ~ /_dri\.so$/ { print $6; exit }' "/proc/$saver/maps")
perf record -q -p "$saver" -o "$work/perf.data" -- sleep "$seconds" 2>/dev/null
kill "$saver" 2>/dev/null || true
wait "$saver" 2>/dev/null || true

# One line a sampled place: share, thread, object, address or symbol.
perf report -i "$work/perf.data" --stdio --no-children -g none --sort comm,dso,sym \
  2>/dev/null | awk '/^ +[0-9.]+%/ { sub("%", "", $1); print $1, $2, $3, $NF }' >"$work/places"
# The driver's `rep stos` instructions: its clears, as addresses the way perf prints them.
objdump -d --no-show-raw-insn "$driver" |
  awk '/rep stos/ { a = $1; sub(":", "", a); while (length(a) < 16) a = "0" a; print "0x" a }' >"$work/clears"

awk -v molecule="$molecule" 'FNR == NR { clear[$1] = 1; next } {
  thread = $2 ~ /^llvmpipe/ ? "rasterizer" : "ours"
  if ($3 ~ /_dri\.so$/) what = ($4 in clear) ? "clearing" : "driver"
  else if ($3 ~ /^\[JIT\]|perf-/) what = "compiled"
  else if ($3 ~ /^glimmerdrift/) what = "saver"
  else what = "system"
  share[thread] += $1; part[thread " " what] += $1; total += $1
} END {
  printf "%s, 1920x1080, default look: shares of all CPU samples\n", molecule
  for (t in share) {
    printf "  %-10s threads %5.1f%%:", t, share[t] * 100 / total
    n = split("clearing compiled driver saver system", kinds, " ")
    for (i = 1; i <= n; i++)
      if (part[t " " kinds[i]] > 0)
        printf "  %s %.1f%%", kinds[i], part[t " " kinds[i]] * 100 / total
    printf "\n"
  }
}' "$work/clears" "$work/places"
