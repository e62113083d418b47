#!/usr/bin/env bash
# The desktop's lock told on D-Bus ends the idle watcher's saver (X11 under Xvfb), and the
# watcher then waits for the unlock: GNOME's and KDE's screen shields turning active, and
# logind's Lock signal and LockedHint on the user's session, each on its own. The session
# bus, a system bus and the desktop's services are the test's own (idle_session_stub.py).
if [ -z "${GD_LOCK_BUS:-}" ]; then
  exec env GD_LOCK_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/idle/helpers.sh"
start_display 320x240x24
STATE=$WORK/state
mkdir -p "$STATE"

start_system_bus
# The session logind knows the saver's desktop by.
export XDG_SESSION_ID=gd1
/usr/bin/python3 "$(dirname "$0")/idle_session_stub.py" "$STATE" \
  --logind /org/freedesktop/login1/session/gd1 >"$WORK/stub.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -qs ready "$WORK/stub.log" && break; sleep 0.1; done
grep -q ready "$WORK/stub.log" || fail "the desktop's stand-in did not start: $(cat "$WORK/stub.log")"

GLIMMERDRIFT_IDLE_SECONDS=2 "$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)

# The state file that locks | what the saver says locked the session.
n=0
while IFS='|' read -r file by; do
  n=$((n + 1))
  wait_count "^first-frame:" "$n" 20
  touch "$STATE/$file"
  wait_count "^saver: the session locked (" "$n" 5
  [ "$(grep "^saver: the session locked (" "$GLIMMERDRIFT_LOG" | tail -1)" = \
    "saver: the session locked ($by), ending" ] || fail "$file: not ended as locked by $by"
  wait_count "^idle: saver ended (code 0)$" "$n" 5
  wait_count "^idle: session locked, waiting$" "$n" 5
  sleep 1.5
  [ "$(starts)" = "$n" ] || fail "$file: the watcher started the saver over the locked session"
  rm "$STATE/$file"
  wait_count "^idle: starting saver" $((n + 1)) 5
done <<'CASES'
locked|org.gnome.ScreenSaver
kde-locked|org.freedesktop.ScreenSaver
logind-lock|logind
logind-hint|logind
CASES
wait_count "^first-frame:" $((n + 1)) 20
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
echo "lock session: ok"
