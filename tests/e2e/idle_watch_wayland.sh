#!/usr/bin/env bash
# The idle watcher on a Wayland compositor that tells idle time by protocol: sway 1.7
# headless (org_kde_kwin_idle). It starts the saver on Wayland after the idle time, a key
# ends it and it starts again after the next idle time; typing keeps it away, and so does a
# window that inhibits idling; a second watcher is refused; SIGTERM ends the watcher and the
# saver it started.
source "$(dirname "$0")/lib.sh" "$1"
WL_TOOLS=(sway swaymsg)
source "$(dirname "$0")/wayland/compositor.sh"

start_sway "output HEADLESS-1 mode 640x400 position 0 0" 1
start_input keyboard  # before any saver, which then has it on its seat from its start
WL_ENV=(GLIMMERDRIFT_IDLE_SECONDS=3)

source "$(dirname "$0")/idle/helpers.sh"
watcher_pid() { pgrep -u "$WL_USER" -f -- "^$PROGRAM --watch-idle"; }
# Types "a" once the program started $1th (savers and the dialog alike) has its keyboard.
key_for() {
  wait_count "^wayland: seat with keyboard$" "$1" 10
  input key a
}

as_user "$PROGRAM" --watch-idle -max-fps 30 >>"$WORK/out" 2>&1 &
RUNNER=$!  # runuser, which ends with the watcher's code
PIDS+=($RUNNER)
wait_log "^idle: watching via org_kde_kwin_idle, 3 s$" 10
watching_at=$(now)

second_watcher_refused wayland-1 as_user "$PROGRAM"

# Starts after the idle time, on Wayland, with the watcher's options.
wait_count "^first-frame:" 1 20
waited_since "$watching_at" 2 || fail "started before 3 idle seconds"
grep -q "^backend: wayland wayland-1$" "$GLIMMERDRIFT_LOG" || fail "the saver is not on Wayland"
grep -q "^frame-cap: 30 fps" "$GLIMMERDRIFT_LOG" || fail "the saver did not get -max-fps 30"

# A key ends it; after the next idle time it starts again, and a key ends it again.
key_for 1
wait_count "^idle: saver ended (code 0)$" 1 10
ended_at=$(now)
wait_count "^first-frame:" 2 20
waited_since "$ended_at" 2 || fail "started again before 3 idle seconds"
key_for 2
wait_count "^idle: saver ended (code 0)$" 2 10

# Typing every half second keeps it away.
for _ in $(seq 10); do input key Shift_L; sleep 0.5; done
[ "$(starts)" = 2 ] || fail "started while the user was typing"

# A window that inhibits idling (a player, here the settings dialog told to by sway) keeps
# it away; when that window goes, the saver starts after the idle time.
as_user "$PROGRAM" /c >>"$WORK/out" 2>&1 &
PIDS+=($!)
# The user types on while the dialog comes up, which can take longer than the idle time.
deadline=$((SECONDS + 30))
until grep -q "^dialog: first-frame" "$GLIMMERDRIFT_LOG"; do
  [ $SECONDS -lt $deadline ] || fail "the dialog did not show"
  input key Shift_L
  sleep 0.5
done
as_user swaymsg '[app_id="glimmerdrift"] inhibit_idle open' >/dev/null
input key Shift_L
sleep 6
[ "$(starts)" = 2 ] || fail "started while a window inhibited idling"
pkill -u "$WL_USER" -f -- " /c$" || fail "the dialog was gone"
wait_count "^idle: starting saver" 3 10

# SIGTERM ends the watcher and the saver it started, which ends as it does on a key.
wait_count "^first-frame:" 3 20
watcher=$(watcher_pid)
[ -n "$watcher" ] || fail "no watcher"
kill -TERM "$watcher"
for _ in $(seq 100); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$watcher" 2>/dev/null || fail "the watcher outlived SIGTERM"
wait_exit "$RUNNER" 5
[ "$EXIT_CODE" = 0 ] || fail "the watcher ended with $EXIT_CODE after SIGTERM"
wait_count "^idle: saver ended (code 0)$" 3 5
! pgrep -u "$WL_USER" -f -- "/s -max-fps" >/dev/null || fail "the saver outlived the watcher"
echo "idle_watch_wayland: ok"
