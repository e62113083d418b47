#!/usr/bin/env bash
# Keys typed through a keymap that changes while the saver runs. A tool that types a
# character the keymap lacks lends it a spare keycode and takes it back at once
# (`xdotool key EuroSign` does, as on-screen keyboards do): the first such key closes the
# saver, every time. After setxkbmap the keys read as the new layout says: its dead acute,
# where the old layout had "=", types nothing and leaves the saver running.
source "$(dirname "$0")/lib.sh" "$1"
start_display

start_run() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove 512 384
  start_saver "$@"
  wait_log "^first-frame:" 20
}

closes_within() {  # seconds; true when the saver ended in time
  local deadline=$((SECONDS + $1))
  while still_running "$SAVER"; do
    [ $SECONDS -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

for try in 1 2 3 4 5; do
  start_run /s
  xdotool key EuroSign
  closes_within 6 || fail "try $try: the first key typed through a lent keycode did not close the saver"
  wait_exit "$SAVER" 1
  [ "$EXIT_CODE" = 0 ] || fail "try $try: ended with $EXIT_CODE"
done

start_run /s
xdotool key F1  # no character: the saver has read the keymap and goes on
setxkbmap -layout de
trap 'setxkbmap -layout us 2>/dev/null || true; cleanup' EXIT
sleep 0.5
xdotool key dead_acute
sleep 1.2
still_running "$SAVER" || fail "the new layout's dead key closed the saver (read with the old layout)"
xdotool key a
closes_within 5 || fail "a letter of the new layout did not close the saver"
setxkbmap -layout us
echo "keymap: ok"
