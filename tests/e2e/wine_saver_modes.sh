#!/usr/bin/env bash
# Under Wine, the command line picks the mode: the settings modes show the dialog alone and
# the password mode ends at once without a window, both leaving the screen-saver flag alone; the run forms cover the screen
# until a key; a preview of a window that does not exist fails with exit code 3, and /p
# without a window is a bad command line (2).
source "$(dirname "$0")/wine_lib.sh" "$1"
start_session
set_saver_flag 1

expect_no_window() {
  local mode=$1
  shift
  : >"$LOG"
  run_saver 120 "$@"
  [ "$EXIT_CODE" = 0 ] || fail "'$*' ended with $EXIT_CODE"
  grep -q "^mode: $mode" "$LOG" || fail "'$*' did not decide $mode"
  ! grep -q "^window:" "$LOG" || fail "'$*' showed a window"
  ! grep -q "^saver-flag:" "$LOG" || fail "'$*' touched the screen-saver flag"
  expect_saver_flag 1 "after '$*'"
}

expect_dialog() {
  : >"$LOG"
  xdotool mousemove $((SCREEN_W / 2)) $((SCREEN_H / 2))
  start_saver "$@"
  wait_log "^dialog: first-frame" 60
  grep -q "^mode: configure" "$LOG" || fail "'$*' did not decide configure"
  sleep 0.5
  xdotool key alt+F4
  wait_exit "$SAVER" 30
  [ "$EXIT_CODE" = 0 ] || fail "'$*' ended with $EXIT_CODE"
  ! grep -q "^window:" "$LOG" || fail "'$*' showed the saver window"
  ! grep -q "^saver-flag:" "$LOG" || fail "'$*' touched the screen-saver flag"
  expect_saver_flag 1 "after '$*'"
}

expect_dialog
expect_dialog /c
expect_dialog /C:5678
expect_dialog -c
# Wine's mpr.dll may or may not offer a password dialog; either way the run must end.
expect_no_window "password 1234" /a 1234

for args in /s s /a "/x 1234"; do
  # shellcheck disable=SC2086  # the row's words are the arguments
  start_full_screen $args
  grep -q "^mode: run" "$LOG" || fail "'$args' did not decide run"
  close_with_key q
  grep -q "^saver-flag: restored 1" "$LOG" || fail "'$args' did not put the flag back"
done
expect_saver_flag 1 "after the full-screen runs"

# A preview names its window: without one it is a bad command line, not full screen.
: >"$LOG"
run_saver 120 /p
[ "$EXIT_CODE" = 2 ] || fail "/p without a window ended with $EXIT_CODE"
! grep -q "^window:" "$LOG" || fail "/p without a window showed a window"

: >"$LOG"
run_saver 120 /p 77777
[ "$EXIT_CODE" = 3 ] || fail "a preview of no window ended with $EXIT_CODE"
grep -q "^error: .*77777.*does not exist" "$LOG" || fail "no error naming the missing window"
! grep -q "^window:" "$LOG" || fail "a preview of no window showed a window"
expect_saver_flag 1 "after the failed preview"
echo "wine modes: ok"
