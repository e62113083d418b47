#!/usr/bin/env bash
# The idle watcher on X11 (MIT-SCREEN-SAVER): it starts the saver after the idle time, a
# key ends the saver and the watcher starts it again after the next idle time; a player's
# `xset s reset` every second keeps it away; a second watcher on the display is refused;
# a saver that ends without any input is not started again before a whole idle time;
# SIGTERM ends the watcher and the saver it started; the X screen saver's timeout is never
# touched.
source "$(dirname "$0")/lib.sh" "$1"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY  # no GNOME idle monitor, no compositor
start_display
xset s 600
export GLIMMERDRIFT_IDLE_SECONDS=3

source "$(dirname "$0")/idle/helpers.sh"

: >"$GLIMMERDRIFT_LOG"
xdotool mousemove 512 384
"$PROGRAM" --watch-idle -max-fps 30 >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_log "^idle: watching via MIT-SCREEN-SAVER, 3 s$" 10
watching_at=$(now)

# Starts the idle time after the last input, neither sooner nor a whole idle time after
# the watcher's own first wait (which began before that input); in run mode with the
# options given to the watcher.
while ! waited_since "$watching_at" 0.5; do sleep 0.05; done
xdotool mousemove 600 400
input_at=$(now)
wait_count "^idle: starting saver" 1 20
waited_since "$input_at" 2 || fail "started before 3 idle seconds"
! waited_since "$input_at" 4.5 || fail "started $(awk -v n="$(now)" -v t="$input_at" \
  'BEGIN { print n - t }') s after the last input, not 3"
wait_count "^first-frame:" 1 20
# A second watcher for the same display says so and ends with its own code, also when
# its DISPLAY writes the display another way.
second_watcher_refused "$DISPLAY"
for alias in "unix$DISPLAY" "$DISPLAY.0"; do DISPLAY=$alias second_watcher_refused "$DISPLAY"; done
grep -q "^mode: run" "$GLIMMERDRIFT_LOG" || fail "the saver is not in run mode"
grep -q "^frame-cap: 30 fps" "$GLIMMERDRIFT_LOG" || fail "the saver did not get -max-fps 30"
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver was switched off while the saver shows"
import -window root "$WORK/shot.png"
convert "$WORK/shot.png" -resize 1x1 -format '%[fx:int(255*mean)]' info: >"$WORK/mean"
[ "$(cat "$WORK/mean")" -gt 0 ] || fail "the screen is black while the saver runs"

# A key ends it; the watcher goes on, and starts it again after the next idle time.
xdotool key a
wait_count "^idle: saver ended (code 0)$" 1 10
ended_at=$(now)
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver changed"
still_running "$WATCHER" || fail "the watcher ended with the saver"
wait_count "^idle: starting saver" 2 20
waited_since "$ended_at" 2 || fail "started again before 3 idle seconds"
wait_count "^first-frame:" 2 20
xdotool key space
wait_count "^idle: saver ended (code 0)$" 2 10

# A player resetting the X screen saver every second keeps it away; once it stops, the
# saver starts again.
for _ in $(seq 10); do xset s reset; sleep 1; done
[ "$(starts)" = 2 ] || fail "started while a player reset the screen saver"
wait_count "^idle: starting saver" 3 10
wait_count "^first-frame:" 3 20

# SIGTERM ends the watcher and the saver it started; the saver puts the X screen saver
# back itself.
saver=$(pgrep -P "$WATCHER" || true)
[ -n "$saver" ] || fail "no saver process under the watcher"
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
! kill -0 "$saver" 2>/dev/null || fail "the saver outlived the watcher"
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver changed after SIGTERM"
wait_count "^idle: saver ended (code 0)$" 3 5

# A saver that ends by itself, without any input, waits a whole idle time before the next
# start: no loop of starts while the user is away.
: >"$GLIMMERDRIFT_LOG"
GLIMMERDRIFT_IDLE_SAVER='exit 3' "$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_count "^idle: saver ended (code 3)$" 1 10
first_end=$(now)
wait_count "^idle: starting saver" 2 10
waited_since "$first_end" 2 || fail "a saver that failed was started again at once"
kill -HUP "$WATCHER"
wait_exit "$WATCHER" 5
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGHUP"
echo "idle_watch: ok"
