#!/usr/bin/env bash
# Drawing into another program's window: the preview (/p), XScreenSaver's -window-id and
# XSCREENSAVER_WINDOW, and -root. None watches input; each ends when its window goes away
# or on SIGTERM, and puts the X screen-saver setting back.
source "$(dirname "$0")/lib.sh" "$1"
start_display
xset s 600

start_host() {
  xmessage -geometry 400x300+20+20 -title gdhost "host" &
  HOST=$!
  PIDS+=($HOST)
  HOST_ID=$(xdotool search --sync --name '^gdhost$' | head -1)
  [ -n "$HOST_ID" ] || fail "no host window"
}

check_inside_host() {
  wait_log "^first-frame:" 20
  grep -q "^window: shown 400x300" "$GLIMMERDRIFT_LOG" || fail "the saver does not fill its host"
  xwininfo -id "$HOST_ID" -children | grep -q '400x300+0+0' || fail "no child window in the host"
  [ "$(saver_timeout)" = 0 ] || fail "the X screen saver is on while the saver shows"
  xdotool mousemove 100 100 key a
  xdotool mousemove 150 150
  sleep 1.2
  still_running "$SAVER" || fail "input closed a saver that watches none"
}

# Preview: ends when the host is destroyed.
start_host
: >"$GLIMMERDRIFT_LOG"
start_saver /p "$HOST_ID"
check_inside_host
import -window root "$WORK/preview.png"
# Mostly the saver's black background, not the host's own light face.
lit=$(convert "$WORK/preview.png" -crop 400x300+20+20 -colorspace gray -threshold 10% -format '%[fx:mean]' info:)
awk -v f="$lit" 'BEGIN { exit !(f < 0.5) }' || fail "the preview does not draw inside its host (lit share $lit)"
kill "$HOST"
wait_exit "$SAVER" 5
[ "$EXIT_CODE" = 0 ] || fail "the preview ended with $EXIT_CODE"
[ "$(saver_timeout)" = 600 ] || fail "the preview did not put the setting back"

# Hosts that go away at any moment of a frame: each preview ends at once, whatever it was
# drawing (the GL driver once took a just-destroyed window for one of gigabytes).
nm -D --defined-only "$PROGRAM" | grep -q ' XGetGeometry$' ||
  fail "the GL driver does not see the saver's own XGetGeometry"
for round in 1 2 3 4; do
  start_host
  : >"$GLIMMERDRIFT_LOG"
  start_saver /p "$HOST_ID"
  wait_log "^first-frame:" 20
  sleep "0.$((RANDOM % 6))$((RANDOM % 10))"
  kill "$HOST"
  wait_exit "$SAVER" 3
  [ "$EXIT_CODE" = 0 ] || fail "round $round: the preview ended with $EXIT_CODE"
done

# -window-id in hex, ended by SIGTERM.
start_host
: >"$GLIMMERDRIFT_LOG"
start_saver -window-id "$(printf '0x%x' "$HOST_ID")"
check_inside_host
kill -TERM "$SAVER"
wait_exit "$SAVER" 5
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM gave exit code $EXIT_CODE"
grep -q "^saver-flag: restored 1" "$GLIMMERDRIFT_LOG" || fail "SIGTERM did not put the setting back"
[ "$(saver_timeout)" = 600 ] || fail "the setting is not back after SIGTERM"

# XSCREENSAVER_WINDOW in decimal, ended by the window going away.
: >"$GLIMMERDRIFT_LOG"
XSCREENSAVER_WINDOW=$HOST_ID start_saver
check_inside_host
kill "$HOST"
wait_exit "$SAVER" 5
[ "$(saver_timeout)" = 600 ] || fail "the setting is not back after the window went away"

# -root: the whole screen, no input watching.
: >"$GLIMMERDRIFT_LOG"
start_saver -root
wait_log "^first-frame:" 20
grep -q "^window: shown 1024x768" "$GLIMMERDRIFT_LOG" || fail "-root does not cover the screen"
xdotool key a mousemove 10 10
sleep 1
still_running "$SAVER" || fail "-root closed on input"
kill -TERM "$SAVER"
wait_exit "$SAVER" 5
echo "hosted: ok"
