#!/usr/bin/env bash
# GNOME's own lock over the saver: Debian's gnome-shell headless, on buses of the test's
# own, with a stand-in display manager on the system bus (the shell builds its lock screen
# only when one answers, tests/e2e/gdm_stub.py). org.gnome.ScreenSaver.Lock over a saver
# shown by hand ends it; over the idle watcher's saver it ends it too, the watcher waits
# while the shield is up and starts the saver again after the unlock. What the saver cost
# before and what the watcher costs under the lock screen are printed. Skips only where the
# shell cannot start.
if [ -z "${GD_GNOME_BUS:-}" ]; then
  exec env GD_GNOME_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/idle/helpers.sh"
source "$(dirname "$0")/gnome/shell.sh"
unset DISPLAY WAYLAND_DISPLAY
chmod 700 "$XDG_RUNTIME_DIR"
export HOME=$WORK/home
mkdir -p "$HOME"

start_system_bus
# Debian's own Python, which has the D-Bus bindings (another python3 may come first on PATH).
/usr/bin/python3 "$(dirname "$0")/gdm_stub.py" >"$WORK/gdm.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -qs ready "$WORK/gdm.log" && break; sleep 0.1; done
grep -q ready "$WORK/gdm.log" || fail "the display manager's stand-in did not start: $(cat "$WORK/gdm.log")"

screen_saver() {
  gdbus call --timeout 10 --session -d org.gnome.ScreenSaver -o /org/gnome/ScreenSaver \
    -m "org.gnome.ScreenSaver.$1" "${@:2}"
}
start_gnome_shell 800x600
[ "$(screen_saver GetActive)" = "(false,)" ] || fail "the shield is up before any lock"
# The shell starts in its overview, where a new window shows only as a thumbnail.
gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties.Set \
  org.gnome.Shell OverviewActive "<false>" >/dev/null
export GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_MOLECULE=caffeine

# A saver shown by hand: the lock ends it.
start_saver /s
wait_log "^first-frame:" 20
sleep 1
shown=$(cpu_percent "$SAVER" 1.5)
screen_saver Lock >/dev/null || fail "the shell did not lock: $(tail -5 "$WORK/shell.log")"
[ "$(screen_saver GetActive)" = "(true,)" ] || fail "the shield is not up after the lock"
wait_exit "$SAVER" 5
[ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE under the lock"
# The shield's ActiveChanged, or its grab taking the keyboard where there is one.
grep -Eq "^saver: (the session locked \(org.gnome.ScreenSaver\)|another client took the keyboard), ending$" \
  "$GLIMMERDRIFT_LOG" || fail "the saver did not end for the lock"
screen_saver SetActive false >/dev/null
for _ in $(seq 50); do [ "$(screen_saver GetActive)" = "(false,)" ] && break; sleep 0.1; done

# The idle watcher's saver: ended by the lock, not started again under it, started after.
: >"$GLIMMERDRIFT_LOG"
GLIMMERDRIFT_IDLE_SECONDS=2 "$PROGRAM" --watch-idle >>"$WORK/out" 2>&1 &
WATCHER=$!
PIDS+=($WATCHER)
wait_count "^first-frame:" 1 20
screen_saver Lock >/dev/null || fail "the shell did not lock over the watcher's saver"
wait_count "^idle: saver ended (code 0)$" 1 5
wait_log "^idle: session locked, waiting$" 5
watcher_locked=$(cpu_percent "$WATCHER" 3)
[ "$(starts)" = 1 ] || fail "the watcher started the saver under the lock screen"
screen_saver SetActive false >/dev/null
wait_count "^idle: starting saver" 2 10
wait_count "^first-frame:" 2 20
kill -TERM "$WATCHER"
wait_exit "$WATCHER" 10
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
echo "cpu: shown $shown %, under the lock screen 0 (it ended), the waiting watcher $watcher_locked %"
echo "lock gnome: ok"
