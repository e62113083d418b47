#!/usr/bin/env bash
# The idle watcher under GNOME's compositor: Debian's mutter, headless, on a session bus of
# the test's own, serves org.gnome.Mutter.IdleMonitor, and its ResetIdletime stands for the
# user's input. The saver it starts is a stand-in command (the real one would need the
# Wayland backend under mutter): the watcher starts it after the idle time, starts it again
# after the next one, input keeps it away, an idle inhibitor of the session manager and a
# locked screen hold it off (a stand-in for gnome-session and the shell's screen shield,
# idle_session_stub.py), SIGTERM ends the watcher and its saver. Under a Wayland compositor
# that tells no idle time the watcher says so and ends.
if [ -z "${GD_IDLE_BUS:-}" ]; then
  exec env GD_IDLE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
unset DISPLAY WAYLAND_DISPLAY
chmod 700 "$XDG_RUNTIME_DIR"
export GLIMMERDRIFT_IDLE_SECONDS=3
STATE=$WORK/state
mkdir -p "$STATE"
# The stand-in saver: runs until it gets SIGTERM, as the saver does.
export GLIMMERDRIFT_IDLE_SAVER="echo \$\$ >'$WORK/saver.pid'; exec sleep 600"

source "$(dirname "$0")/idle/helpers.sh"
idle_monitor() {
  gdbus call --session -d org.gnome.Mutter.IdleMonitor -o /org/gnome/Mutter/IdleMonitor/Core \
    -m "org.gnome.Mutter.IdleMonitor.$1" >/dev/null
}
input() { idle_monitor ResetIdletime; }
end_saver() {
  input
  kill -TERM "$(cat "$WORK/saver.pid")"
}

# ResetIdletime is for tests, and mutter offers it only when asked.
MUTTER_DEBUG_RESET_IDLETIME=1 mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 >"$WORK/mutter.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do idle_monitor GetIdletime 2>/dev/null && break; sleep 0.1; done
idle_monitor GetIdletime || fail "mutter serves no idle monitor: $(tail -5 "$WORK/mutter.log")"
[ -S "$XDG_RUNTIME_DIR/wayland-0" ] || fail "mutter made no Wayland socket"
# Debian's own Python, which has the D-Bus bindings (another python3 may come first on PATH).
/usr/bin/python3 "$(dirname "$0")/idle_session_stub.py" "$STATE" >"$WORK/stub.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q ready "$WORK/stub.log" && break; sleep 0.1; done
grep -q ready "$WORK/stub.log" || fail "the session stand-in did not start: $(cat "$WORK/stub.log")"

# As in a GNOME session: the compositor's Wayland display, where only the idle monitor on
# the bus tells the idle time.
export WAYLAND_DISPLAY=wayland-0
: >"$GLIMMERDRIFT_LOG"
"$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_log "^idle: watching via org.gnome.Mutter.IdleMonitor, 3 s$" 10
watching_at=$(now)
second_watcher_refused wayland-0

wait_count "^idle: starting saver" 1 10
waited_since "$watching_at" 2 || fail "started before 3 idle seconds"
for _ in $(seq 50); do [ -s "$WORK/saver.pid" ] && break; sleep 0.1; done
end_saver
wait_count "^idle: saver ended (code 143)$" 1 5
ended_at=$(now)
wait_count "^idle: starting saver" 2 10
waited_since "$ended_at" 2 || fail "started again before 3 idle seconds"
end_saver

# Input every second keeps it away.
for _ in $(seq 8); do input; sleep 1; done
[ "$(starts)" = 2 ] || fail "started while the user was active"

# An idle inhibitor holds it off; when it goes, the saver starts at once.
touch "$STATE/inhibited"
wait_log "^idle: inhibited by org.example.Player (Playing a film)$" 10
sleep 3
[ "$(starts)" = 2 ] || fail "started while inhibited"
rm "$STATE/inhibited"
released_at=$(now)
wait_count "^idle: starting saver" 3 5
waited_since "$released_at" 3 && fail "the saver waited a whole idle time after the inhibitor went"
end_saver

# Never over a locked screen.
touch "$STATE/locked"
wait_log "^idle: session locked, waiting$" 10
sleep 3
[ "$(starts)" = 3 ] || fail "started over a locked screen"
rm "$STATE/locked"
wait_count "^idle: starting saver" 4 5

kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
wait_count "^idle: saver ended (code 143)$" 4 5
! kill -0 "$(cat "$WORK/saver.pid")" 2>/dev/null || fail "the saver outlived the watcher"

# A Wayland compositor whose idle time nobody tells (here: no session bus at all).
set +e
DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/none "$PROGRAM" --watch-idle >"$WORK/none.out" 2>&1
code=$?
set -e
[ "$code" = 3 ] || fail "without an idle source the watcher ended with $code"
grep -q "the Wayland compositor at wayland-0 offers no idle time" "$WORK/none.out" ||
  fail "without an idle source: $(cat "$WORK/none.out")"
echo "idle_watch_gnome: ok"
