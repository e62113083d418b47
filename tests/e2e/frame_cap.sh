#!/usr/bin/env bash
# The frame cap sleeps between frames: at -max-fps 30 the saver draws about 30 frames a
# second and spends about 30 frames' worth of processor time a second, nothing more.
source "$(dirname "$0")/lib.sh" "$1"
start_display 640x480x24
BUILD=$(dirname "$PROGRAM")
# Both runs show the same molecule in the same look, so their frames cost the same.
export GLIMMERDRIFT_MOLECULE=caffeine GLIMMERDRIFT_LOOK=15 GLIMMERDRIFT_SEED=1
measure() {
  "$BUILD/glimmerdrift_measure" --preload "$BUILD/libgd_swap_count.so" --settle 1.5 \
    --seconds 2 -- "$PROGRAM" "$@"
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

free_run=$(measure /s) || fail "the uncapped run: $free_run"
capped=$(measure /s -max-fps 30) || fail "the capped run: $capped"
grep -q "^frame-cap: 30 fps by sleeping" "$GLIMMERDRIFT_LOG" || fail "no frame-cap line"
echo "uncapped: $free_run"
echo "30 fps:   $capped"

awk -v f1="$(field frames "$free_run")" -v c1="$(field cpu_s "$free_run")" \
  -v f2="$(field frames "$capped")" -v c2="$(field cpu_s "$capped")" -v w2="$(field wall_s "$capped")" '
  BEGIN {
    per_frame = c1 / f1; fps = f2 / w2; cpu_per_second = c2 / w2
    budget = 30 * per_frame * 1.5 + 0.03
    printf "capped: %.1f frames/s, %.3f CPU-s/s (budget %.3f; %.2f ms per frame uncapped)\n",
           fps, cpu_per_second, budget, 1000 * per_frame
    if (fps < 24 || fps > 31) { print "FAIL: not about 30 frames a second"; exit 1 }
    if (cpu_per_second > budget) { print "FAIL: more processor time than 30 frames need"; exit 1 }
  }' || fail "frame cap"
echo "PASS"
