#!/usr/bin/env bash
# Two monitors of different sizes, one of them tall: Xephyr with two screens joined by
# Xinerama, inside a private Xvfb. One saver window covers each monitor exactly with the
# model in its middle; a key on either window closes both; the X screen-saver timeout is
# left as it is.
source "$(dirname "$0")/lib.sh" "$1"
command -v Xephyr >/dev/null || fail "Xephyr is not installed (xserver-xephyr)"
start_display 1600x1000x24

# Monitor 0: 640x400 at 0,0; monitor 1: 360x560 (tall) at 640,0.
start_nested() {
  local n
  for n in $(seq 161 169); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xephyr ":$n" -screen 640x400x24 -screen 360x560x24 +xinerama -nolisten tcp -noreset \
      >"$WORK/xephyr" 2>&1 &
    PIDS+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  done
  fail "no nested display could be started"
}
start_nested
xset s 600
# A compact molecule in the default look: the lit pixels of a long one, turning, can lie far
# to one side of the model's middle.
export GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_MOLECULE=caffeine GLIMMERDRIFT_LOOK=15

# Lit pixels of a region of the nested screen: "count centre_x centre_y" of the non-black
# pixels of a WxH+X+Y crop.
lit_centre() {
  import -window root -crop "$1" +repage "$WORK/crop.png" 2>/dev/null
  convert "$WORK/crop.png" -colorspace gray -threshold 8% txt:- |
    awk -F'[,: ]+' '/#FFFFFF|white/ {n++; sx += $1; sy += $2}
      END {if (n) printf "%d %d %d\n", n, sx / n, sy / n; else print "0 0 0"}'
}

start_run() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove 10 10
  start_saver /s
  wait_log "^first-frame:" 60
}

start_run
grep -q "^window: shown 640x400+0+0$" "$GLIMMERDRIFT_LOG" || fail "monitor 0 is not covered"
grep -q "^window: shown 360x560+640+0$" "$GLIMMERDRIFT_LOG" || fail "monitor 1 is not covered"
[ "$(grep -c "^window: shown" "$GLIMMERDRIFT_LOG")" = 2 ] || fail "not one window per monitor"
wait_log "^molecule: .* monitor 0$" 30
wait_log "^molecule: .* monitor 1$" 30
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver was switched off while shown"
[ "$(grep -c "^saver-flag: left alone" "$GLIMMERDRIFT_LOG")" = 1 ] || fail "the flag not left alone once"

# Grown in after 5 s: the model's middle lies near each monitor's middle.
sleep 6
import -window root "$WORK/shot.png"
[ -n "${GD_SHOTS:-}" ] && cp "$WORK/shot.png" "$GD_SHOTS/monitors.png"
check_centred() {  # region, centre x, centre y (region pixels)
  local n cx cy
  read -r n cx cy < <(lit_centre "$1")
  [ "$n" -gt 200 ] || fail "nothing drawn on $1 ($n pixels)"
  [ $((cx - $2)) -ge -60 ] && [ $((cx - $2)) -le 60 ] && [ $((cy - $3)) -ge -60 ] &&
    [ $((cy - $3)) -le 60 ] || fail "the model on $1 is not centred (at $cx,$cy)"
}
# The middle of each monitor, leaving out the name (top-left) and the help.
check_centred 400x300+120+70 200 130
check_centred 300x360+670+120 150 160
for target in 0 1; do
  if [ "$target" = 1 ]; then
    start_run
    sleep 1
  fi
  # The saver window on monitor $target, found by its size.
  size=$([ "$target" = 0 ] && echo "640x400" || echo "360x560")
  window=""
  for id in $(xdotool search --class glimmerdrift 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry:/ {print $2}')
    [ "$geometry" = "$size" ] && window=$id
  done
  [ -n "$window" ] || fail "no saver window of $size"
  # The keyboard is grabbed by a saver window: keys follow the focus among its windows.
  xdotool windowfocus "$window"
  xdotool key q
  wait_exit "$SAVER" 10
  [ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after a key on monitor $target"
  [ "$(grep -c "^close-check: asked" "$GLIMMERDRIFT_LOG")" = 1 ] || fail "not one close check"
  ! grep -q "^saver-flag: read" "$GLIMMERDRIFT_LOG" || fail "the flag was switched"
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver timeout changed"
done
[ "$(grep -c "^overlay: scale 1 at 96 dpi" "$GLIMMERDRIFT_LOG")" = 2 ] || fail "not at 96 dpi"

# Xft.dpi 192 (a 4K desktop): the overlays at twice their size, the name from (16, 16).
echo "Xft.dpi: 192" | xrdb -merge
start_run
grep -q "^overlay: scale 2 at 192 dpi monitor 0$" "$GLIMMERDRIFT_LOG" || fail "Xft.dpi not followed"
grep -q "^overlay: scale 2 at 192 dpi monitor 1$" "$GLIMMERDRIFT_LOG" || fail "Xft.dpi not followed"
sleep 1
import -window root "$WORK/shot.png"
[ -n "${GD_SHOTS:-}" ] && cp "$WORK/shot.png" "$GD_SHOTS/monitors-192dpi.png"
read -r n _ _ < <(lit_centre 16x16+0+0)
[ "$n" = 0 ] || fail "something drawn inside the doubled name margin"
read -r n _ _ < <(lit_centre 64x64+16+16)
[ "$n" -gt 50 ] || fail "no name from (16, 16)"
xdotool key q
wait_exit "$SAVER" 10
echo "monitors: ok"
