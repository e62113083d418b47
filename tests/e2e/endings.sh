#!/usr/bin/env bash
# However the full-screen saver ends, the X screen saver is as it was: SIGTERM, SIGINT,
# SIGHUP (its terminal closed) and SIGQUIT, also while it waits for another process's lock
# of the settings file (which it gives up after 3 s). Two X displays of one user each run
# a saver.
# When the X server goes away the saver ends instead of hanging.
source "$(dirname "$0")/lib.sh" "$1"
start_display
first_display=$DISPLAY
xset s 600

start_run() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove 512 384
  start_saver "$@"
  wait_log "^first-frame:" 20
}

for signal in TERM INT HUP QUIT; do
  start_run /s
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver was switched off while shown"
  kill -s "$signal" "$SAVER"
  wait_exit "$SAVER" 5
  [ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after SIG$signal"
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver changed after SIG$signal"
done

# Another process holding the settings file's lock (here flock, as a hung saver would)
# while the file is missing: each ending signal ends the waiting saver within half a
# second, before any window; left alone it gives up after 3 s, says why and runs.
store_lock=$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg.lock
rm -f "$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg"
mkdir -p "$(dirname "$store_lock")"
(exec 9>"$store_lock" && flock 9 && exec sleep 60) &
holder=$!  # the sleep, holding the lock
PIDS+=($holder)
for _ in $(seq 50); do flock -n "$store_lock" true || break; sleep 0.05; done
for signal in TERM INT HUP QUIT; do
  : >"$GLIMMERDRIFT_LOG"
  start_saver /s
  wait_log "^mode: run" 10
  sleep 0.5  # waiting for the lock by now
  sent=$(date +%s%N)
  kill -s "$signal" "$SAVER"
  wait_exit "$SAVER" 5
  took=$((($(date +%s%N) - sent) / 1000000))
  [ "$took" -lt 500 ] || fail "SIG$signal while waiting for the settings lock took $took ms"
  [ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after SIG$signal while waiting for the lock"
  ! grep -q "^window:" "$GLIMMERDRIFT_LOG" || fail "SIG$signal while waiting: a window showed"
  [ "$(saver_timeout)" = 600 ] || fail "SIG$signal while waiting changed the X screen saver"
done
: >"$WORK/out"
start_run /s
grep -q "another process has held its lock .*Glimmerdrift.reg.lock for more than 3 s; the defaults are used" \
  "$WORK/out" || fail "no word of the held lock: $(cat "$WORK/out")"
kill -s TERM "$SAVER"
wait_exit "$SAVER" 5
kill "$holder"

# A second display of the same user runs its own full-screen saver.
start_run /s
on_first=$SAVER
start_display
second_xvfb=${PIDS[-1]}
: >"$WORK/log2"
GLIMMERDRIFT_LOG=$WORK/log2 "$PROGRAM" /s >>"$WORK/out" 2>&1 &
on_second=$!
PIDS+=($on_second)
deadline=$((SECONDS + 20))
until grep -q "^first-frame:" "$WORK/log2"; do
  still_running "$on_second" || fail "the saver on the second display ended: $(cat "$WORK/log2")"
  [ $SECONDS -lt $deadline ] || fail "the saver on the second display shows nothing"
  sleep 0.05
done
still_running "$on_first" || fail "the saver on the first display ended"

# The second display goes away under its saver: it ends, and does not hang.
kill "$second_xvfb"
wait_exit "$on_second" 10
[ "$EXIT_CODE" != 0 ] || fail "the saver ended well without its display"
DISPLAY=$first_display
kill -s TERM "$on_first"
wait_exit "$on_first" 5
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver of the first display changed"
echo "endings: ok"
