#!/usr/bin/env bash
# The command line picks the mode: the modes that end at once show no window; configure
# mode shows the settings dialog alone and ends when it closes; a preview names its window.
# One full-screen saver per X display however DISPLAY writes it, which leaves the X screen
# saver alone; a hack form switches it off, and the timeout it puts back is the user's,
# also after one that was killed.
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
# --- One saver per display, however DISPLAY names it ---------------------------------
# A display that also listens on TCP, so "localhost:N" reaches it too.
tcp_display=
for _ in $(seq 50); do
  n=$((200 + RANDOM % 700))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  (exec 3<>"/dev/tcp/127.0.0.1/$((6000 + n))") 2>/dev/null && continue
  Xvfb ":$n" -screen 0 640x480x24 -listen tcp -noreset >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  if DISPLAY="localhost:$n" xdpyinfo >/dev/null 2>&1; then tcp_display=$n; break; fi
done
[ -n "$tcp_display" ] || fail "no display listening on TCP could be started"
export DISPLAY=":$tcp_display"
xset s 450
: >"$GLIMMERDRIFT_LOG"
start_saver /s
first=$SAVER
wait_log "^first-frame:" 20
[ "$(saver_timeout)" = 450 ] || fail "the full-screen saver switched the X screen saver"
for alias in "unix:$tcp_display" ":$tcp_display.0" "localhost:$tcp_display" \
  "127.0.0.1:$tcp_display.0"; do
  : >"$GLIMMERDRIFT_LOG"
  set +e
  DISPLAY=$alias timeout 20 "$PROGRAM" /s >/dev/null 2>&1; code=$?
  set -e
  [ $code -eq 0 ] || fail "a second saver on $alias ended with $code"
  grep -q "^mode: another instance runs" "$GLIMMERDRIFT_LOG" ||
    fail "a second saver ran on $alias: $(cat "$GLIMMERDRIFT_LOG")"
  ! grep -q "^window:" "$GLIMMERDRIFT_LOG" || fail "the second saver on $alias showed a window"
done
[ "$(saver_timeout)" = 450 ] || fail "a second saver touched the X screen saver"
kill -TERM "$first"
wait_exit "$first" 5
[ "$(saver_timeout)" = 450 ] || fail "the X screen saver is $(saver_timeout), not 450, after the saver"

# A hack killed outright leaves the timeout at 0; the next one puts back the user's 450.
: >"$GLIMMERDRIFT_LOG"
start_saver -root
wait_log "^first-frame:" 20
[ "$(saver_timeout)" = 0 ] || fail "the X screen saver is on under the hack"
kill -KILL "$SAVER"
wait_exit "$SAVER" 5
[ "$(saver_timeout)" = 0 ] || fail "a killed hack put the X screen saver back?"
: >"$GLIMMERDRIFT_LOG"
DISPLAY="unix:$tcp_display" start_saver -root
wait_log "^saver-flag: read 1" 20
kill -TERM "$SAVER"
wait_exit "$SAVER" 5
[ "$(saver_timeout)" = 450 ] || fail "after a killed hack the timeout is $(saver_timeout), not 450"
echo "modes: ok"
