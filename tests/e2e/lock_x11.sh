#!/usr/bin/env bash
# The owner's lock on X11 while the idle watcher's saver shows: with the X screen saver's
# timeout longer than the watcher's idle time, the X screen saver still turns on at its
# time over the saver, which ends at once; xss-lock's i3lock locks and gets the keyboard,
# and the watcher waits while the screen is blanked. An i3lock started by other means over
# a saver shown by hand gets the keyboard too (the saver lets go of it when covered), and
# the saver draws nothing under it.
source "$(dirname "$0")/lib.sh" "$1"
for tool in xss-lock i3lock; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done
source "$(dirname "$0")/idle/helpers.sh"
start_display 640x480x24
xset s 5

# The i3lock processes on this test's display (i3lock keeps a helper process of its own).
lockers() {
  local p
  for p in $(pgrep -x i3lock || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$p"
  done
  return 0  # an i3lock of another display last is no failure
}

# --- 1. The watcher's saver, the X screen saver, xss-lock with i3lock -------------------
# (xss-lock also wants logind, which is not here: it still runs the locker.)
xss-lock -- i3lock -n >"$WORK/xss-lock" 2>&1 &
PIDS+=($!)
GLIMMERDRIFT_IDLE_SECONDS=2 "$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_log "^first-frame:" 20
[ "$(saver_timeout)" = 5 ] || fail "the X screen saver's timeout changed while the saver shows"
wait_log "^saver: the X screen saver turned on, ending$" 15
wait_log "^idle: saver ended (code 0)$" 5
locker=""
for _ in $(seq 50); do locker=$(lockers); locker=${locker%%$'\n'*}; [ -n "$locker" ] && break; sleep 0.1; done
[ -n "$locker" ] || fail "xss-lock did not lock: $(cat "$WORK/xss-lock")"
sleep 2
still_running "$locker" || fail "i3lock did not get the keyboard: $(cat "$WORK/xss-lock")"
wait_log "^idle: the screen is blanked, waiting$" 10
[ "$(starts)" = 1 ] || fail "the watcher started the saver over the blanked screen"
kill "$WATCHER" $(lockers)
wait_exit "$WATCHER" 10
for _ in $(seq 50); do [ -z "$(lockers)" ] && break; sleep 0.1; done

# --- 2. By hand, an i3lock over it --------------------------------------------------------
xset s off
: >"$GLIMMERDRIFT_LOG"
start_saver /s
wait_log "^first-frame:" 20
sleep 1
shown=$(cpu_percent "$SAVER" 2)
i3lock -n >"$WORK/i3lock" 2>&1 &
locker=$!
PIDS+=($locker)
wait_log "^window: covered, keyboard let go$" 5
sleep 1.5
still_running "$locker" || fail "i3lock did not get the keyboard: $(cat "$WORK/i3lock")"
locked=$(cpu_percent "$SAVER" 3)
echo "cpu: shown $shown %, under i3lock $locked %"
below "$locked" 3 || fail "the saver costs $locked % of a core under i3lock"
kill $(lockers)
wait_log "^window: uncovered$" 5
kill "$SAVER"
wait_exit "$SAVER" 5
echo "lock x11: ok"
