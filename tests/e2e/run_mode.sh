#!/usr/bin/env bash
# Full screen: covers the screen, leaves the X screen saver's timeout as it is (X11 lockers
# follow it), closes on a character key or a mouse movement and on nothing else.
source "$(dirname "$0")/lib.sh" "$1"
start_display
xset s 600

start_run() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove 512 384
  start_saver "$@"
  wait_log "^first-frame:" 20
}

for key in a space Return Escape; do
  start_run /s
  grep -q "^window: shown 1024x768" "$GLIMMERDRIFT_LOG" || fail "the window does not cover the screen"
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver was switched off while shown"
  grep -q "^saver-flag: left alone" "$GLIMMERDRIFT_LOG" || fail "the flag was not left alone"
  xdotool key "$key"
  wait_exit "$SAVER" 5
  [ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after $key"
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver timeout changed after $key"
done

start_run /s
for key in F1 Left Delete End Prior Next Shift_L Up; do xdotool key "$key"; done
xdotool click 1
sleep 1.2
still_running "$SAVER" || fail "a key without a character or a click closed the saver"
xdotool mousemove_relative 3 3
wait_exit "$SAVER" 2
grep -q "^close-check: answer 1" "$GLIMMERDRIFT_LOG" || fail "no close check after the mouse moved"

# A second full-screen start ends at once while the first runs.
start_run /s
first=$SAVER
GLIMMERDRIFT_LOG=$WORK/log2 timeout 20 "$PROGRAM" /s || fail "the second instance failed"
grep -q "another instance" "$WORK/log2" || fail "the second instance did not notice the first"
! grep -q "^window:" "$WORK/log2" || fail "the second instance showed a window"
still_running "$first" || fail "the first instance ended"
xdotool key q
wait_exit "$first" 5

# Already off before: still off after.
xset s off
start_run /s
xdotool key q
wait_exit "$SAVER" 5
[ "$(saver_timeout)" = 0 ] || fail "a screen saver that was off is on after closing"
echo "run mode: ok"
