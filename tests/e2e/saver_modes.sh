#!/usr/bin/env bash
# The command line picks the mode: the modes that end at once show no window; configure
# mode shows the settings dialog alone and ends when it closes.
source "$(dirname "$0")/lib.sh" "$1"
start_display

expect_no_window() {
  local mode=$1; shift
  : >"$GLIMMERDRIFT_LOG"
  set +e
  timeout 20 "$PROGRAM" "$@" >/dev/null 2>&1
  local code=$?
  set -e
  [ $code -eq 0 ] || fail "'$*' ended with $code"
  grep -q "^mode: $mode" "$GLIMMERDRIFT_LOG" || fail "'$*' did not decide $mode"
  ! grep -q "^window:" "$GLIMMERDRIFT_LOG" || fail "'$*' showed a window"
}

expect_dialog() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove 512 384
  start_saver "$@"
  wait_log "^dialog: first-frame" 20
  grep -q "^mode: configure" "$GLIMMERDRIFT_LOG" || fail "'$*' did not decide configure"
  xdotool key alt+F4
  wait_exit "$SAVER" 10
  [ "$EXIT_CODE" -eq 0 ] || fail "'$*' ended with $EXIT_CODE"
  ! grep -q "^window:" "$GLIMMERDRIFT_LOG" || fail "'$*' showed the saver window"
}

expect_dialog
expect_dialog /c
expect_dialog /C:5678
expect_dialog -c
expect_no_window password /a 1234
# A Windows-style mode wins over a malformed XSCREENSAVER_WINDOW.
XSCREENSAVER_WINDOW=zz expect_dialog /c

"$PROGRAM" --help >"$WORK/help"
grep -q -- "-window-id" "$WORK/help" || fail "--help does not tell -window-id"
grep -q -- "/p <id>" "$WORK/help" || fail "--help does not tell /p"

set +e
"$PROGRAM" -window-id >/dev/null 2>&1; code=$?
[ $code -eq 2 ] || fail "-window-id without an id ended with $code"
XSCREENSAVER_WINDOW=zz "$PROGRAM" >/dev/null 2>&1; code=$?
[ $code -eq 2 ] || fail "a bad XSCREENSAVER_WINDOW ended with $code"
for preview in "/p 77777" "/p:77777"; do
  : >"$GLIMMERDRIFT_LOG"
  # shellcheck disable=SC2086  # the words are the arguments
  timeout 20 "$PROGRAM" $preview >/dev/null 2>&1; code=$?
  [ $code -eq 3 ] || fail "'$preview' (no such window) ended with $code"
  grep -q "^error: .*77777" "$GLIMMERDRIFT_LOG" || fail "'$preview': no error naming the window"
done
# A preview without a window id, or with one no window can have: a bad command line,
# never full screen or window 0.
for preview in "/p" "/p 0x100000000" "/p 4294967296" "/p -1"; do
  : >"$GLIMMERDRIFT_LOG"
  # shellcheck disable=SC2086
  timeout 20 "$PROGRAM" $preview >/dev/null 2>"$WORK/err"; code=$?
  [ $code -eq 2 ] || fail "'$preview' ended with $code"
  grep -q "window" "$WORK/err" || fail "'$preview': $(cat "$WORK/err")"
  ! grep -q "^window:\|^mode:" "$GLIMMERDRIFT_LOG" || fail "'$preview' started a mode"
done
set -e
echo "modes: ok"
