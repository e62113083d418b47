#!/usr/bin/env bash
# The idle watcher on ext_idle_notifier_v1, which no Debian 12 compositor offers yet: a
# stand-in compositor (glimmerdrift_idle_compositor) offers it, org_kde_kwin_idle or both.
# The newer protocol is preferred; input keeps the saver away; it starts after the idle
# time; a saver that ends without input is not started again before a whole idle time;
# a compositor that goes away ends the watcher with a reason; one offering neither
# protocol is refused.
source "$(dirname "$0")/lib.sh" "$1"
COMPOSITOR=$(dirname "$PROGRAM")/glimmerdrift_idle_compositor
[ -x "$COMPOSITOR" ] || fail "no glimmerdrift_idle_compositor beside the program"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS  # no X11, no GNOME idle monitor
export WAYLAND_DISPLAY=wl-idle GLIMMERDRIFT_IDLE_SECONDS=3
export GLIMMERDRIFT_IDLE_SAVER="echo \$\$ >'$WORK/saver.pid'; exec sleep 60"

source "$(dirname "$0")/idle/helpers.sh"
# Starts the stand-in compositor offering $@ (ext, kde).
start_compositor() {
  "$COMPOSITOR" wl-idle "$@" >"$WORK/compositor.out" 2>&1 &
  COMPOSITOR_PID=$!
  PIDS+=($COMPOSITOR_PID)
  for _ in $(seq 100); do grep -q ready "$WORK/compositor.out" && return 0; sleep 0.05; done
  fail "the stand-in compositor did not start: $(cat "$WORK/compositor.out")"
}
stop_compositor() {
  kill "$COMPOSITOR_PID"
  wait "$COMPOSITOR_PID" 2>/dev/null || true
}

# --- Both offered: ext_idle_notifier_v1 is used, with the idle time asked of it ---------
start_compositor ext kde
"$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_log "^idle: watching via ext_idle_notifier_v1, 3 s$" 10
for _ in $(seq 50); do grep -q "notification" "$WORK/compositor.out" && break; sleep 0.1; done
[ "$(grep -c notification "$WORK/compositor.out")" = 1 ] &&
  grep -q "^ext notification 3000 ms$" "$WORK/compositor.out" ||
  fail "not one ext notification of 3000 ms: $(cat "$WORK/compositor.out")"

# Input every second keeps the saver away; it starts an idle time after the last.
for _ in $(seq 6); do kill -USR1 "$COMPOSITOR_PID"; sleep 1; done
kill -USR1 "$COMPOSITOR_PID"
last_input=$(now)
[ "$(starts)" = 0 ] || fail "started while the user gave input"
wait_count "^idle: starting saver" 1 10
waited_since "$last_input" 2.5 || fail "started before 3 idle seconds"

# A saver that ends by itself (no input came, the compositor still says idle) is started
# again only after a whole idle time.
for _ in $(seq 50); do [ -s "$WORK/saver.pid" ] && break; sleep 0.1; done
kill "$(cat "$WORK/saver.pid")"
rm "$WORK/saver.pid"
wait_count "^idle: saver ended (code 143)$" 1 5
ended_at=$(now)
wait_count "^idle: starting saver" 2 10
waited_since "$ended_at" 2.5 || fail "started again before 3 idle seconds"
for _ in $(seq 50); do [ -s "$WORK/saver.pid" ] && break; sleep 0.1; done

# The compositor going away while the watcher waits ends it, with the reason.
kill "$(cat "$WORK/saver.pid")"
wait_count "^idle: saver ended (code 143)$" 2 5
stop_compositor
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 3 ] || fail "the watcher ended with $EXIT_CODE when the compositor went"
grep -q "^idle: ext_idle_notifier_v1 failed: the Wayland compositor closed the connection" \
  "$GLIMMERDRIFT_LOG" || fail "no reason when the compositor went"

# --- Only org_kde_kwin_idle ---------------------------------------------------------------
start_compositor kde
"$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_log "^idle: watching via org_kde_kwin_idle, 3 s$" 10
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
stop_compositor

# --- Neither: refused, naming both ---------------------------------------------------------
start_compositor
set +e
"$PROGRAM" --watch-idle >"$WORK/none.out" 2>&1
code=$?
set -e
[ "$code" = 3 ] || fail "without an idle protocol the watcher ended with $code"
grep -q "offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle" "$WORK/none.out" ||
  fail "without an idle protocol: $(cat "$WORK/none.out")"
echo "idle_watch_notifier: ok"
