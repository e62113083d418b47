#!/usr/bin/env bash
# Full screen under Wine: covers the screen, switches the screen-saver flag off while shown,
# closes on a character key or a mouse movement and on nothing else, lets no second
# full-screen instance start, and puts the flag back however it ends, on or off before.
source "$(dirname "$0")/wine_lib.sh" "$1"
start_session

ms_now() {
  date +%s%3N
}

# Ends the saver by a mouse movement; the cursor poll runs every 500 ms, and the process
# takes a moment more to end.
close_with_mouse() {
  local started took
  started=$(ms_now)
  xdotool mousemove_relative 3 3
  wait_exit "$SAVER" 10
  took=$(($(ms_now) - started))
  echo "closed $took ms after the mouse moved"
  [ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE after the mouse moved"
  [ "$took" -le 2500 ] || fail "the saver took $took ms to close after the mouse moved"
  grep -q "^close-check: answer 1" "$LOG" || fail "no close check after the mouse moved"
}

for key in a space Return Escape; do
  set_saver_flag 1
  start_full_screen /s
  grep -q "^saver-flag: read 1$" "$LOG" || fail "the saver did not read the flag as on"
  expect_saver_flag 0 "while shown"
  close_with_key "$key"
  grep -q "^saver-flag: restored 1$" "$LOG" || fail "the flag was not put back after $key"
  expect_saver_flag 1 "after $key"
done

# Keys without a character, clicks and the wheel leave it running.
start_full_screen /s
wait_log "^molecule:"
for key in F1 Left Right Up Down Delete End Prior Next Shift_L Shift_L Control_L Alt_L; do
  xdotool key "$key"
  sleep 0.1
done
xdotool click 1 click 3 click 4 click 5
sleep 1.5
still_running "$SAVER" || fail "a key without a character, a click or the wheel closed the saver"
[ "$(log_count "^molecule:")" -ge 2 ] || fail "the keys did not reach the saver (no Delete)"
! grep -q "^close-check:" "$LOG" || fail "a key without a character asked the close check"
close_with_mouse
expect_saver_flag 1 "after the mouse moved"

# A second full-screen start ends at once while the first runs, and touches nothing.
start_full_screen /s
first=$SAVER
: >"$WORK/log2"
GLIMMERDRIFT_LOG=$(win_path "$WORK/log2") run_saver 120 /s
[ "$EXIT_CODE" = 0 ] || fail "the second instance ended with $EXIT_CODE"
grep -q "another instance" "$WORK/log2" || fail "the second instance did not notice the first"
! grep -q "^window:" "$WORK/log2" || fail "the second instance showed a window"
! grep -q "^saver-flag:" "$WORK/log2" || fail "the second instance touched the flag"
still_running "$first" || fail "the first instance ended"
expect_saver_flag 0 "while the first instance runs"
close_with_key q
expect_saver_flag 1 "after the first instance closed"

# Already off before: still off after, by a key and by the mouse.
for way in key mouse; do
  set_saver_flag 0
  start_full_screen /s
  grep -q "^saver-flag: read 0$" "$LOG" || fail "the saver did not read the flag as off"
  if [ "$way" = key ]; then close_with_key Escape; else close_with_mouse; fi
  grep -q "^saver-flag: restored 0$" "$LOG" || fail "the flag was not put back off ($way)"
  expect_saver_flag 0 "after closing by $way with the flag off before"
done
echo "wine run mode: ok"
