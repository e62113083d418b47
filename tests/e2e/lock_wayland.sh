#!/usr/bin/env bash
# The owner's lock and power-off on sway headless while the saver shows: swayidle starts
# it, and its later lock timeout (the real swaylock) and power-off timeout fire; no idle
# inhibitor is held. The saver ends when swaylock takes the keyboard, and swaylock shows.
# What it cost before is printed.
source "$(dirname "$0")/lib.sh" "$1"
WL_TOOLS=(sway swaymsg swayidle swaylock grim)
source "$(dirname "$0")/wayland/compositor.sh"

saver_pid() { pgrep -u "$WL_USER" -f -- "^$PROGRAM /s" | head -1; }

start_sway "output HEADLESS-1 mode 640x400 position 0 0" 1

# swayidle starts the saver, then locks with the real swaylock, then powers the output
# down: the later timeouts fire while the saver runs, as nothing of the saver holds idle off.
: >"$GLIMMERDRIFT_LOG"
marks=$WL_HOME/marks
as_user mkdir -p "$marks"
# A keyboard on the seat (none without input devices), typing nothing.
start_input keyboard
# -w would make swayidle wait for the saver before its next timeout: the saver goes in
# the background, as the README says.
as_user swayidle -w \
  timeout 2 "$PROGRAM /s &" \
  timeout 5 "touch $marks/locked; swaylock -f -c 203040" \
  timeout 9 "touch $marks/off; swaymsg 'output * dpms off'" >>"$WORK/out" 2>&1 &
PIDS+=($!)
wait_count "^first-frame:" 1 30
! grep -q "^idle-inhibit:" "$GLIMMERDRIFT_LOG" || fail "run mode holds idle off"
pid=$(saver_pid)
[ -n "$pid" ] || fail "swayidle did not start the saver"
shown=$(cpu_percent "$pid" 1.5)
for _ in $(seq 100); do [ -e "$marks/locked" ] && break; sleep 0.1; done
[ -e "$marks/locked" ] || fail "the lock timeout did not fire while the saver shows"
# sway 1.7 has no ext-session-lock: swaylock takes the input inhibitor, which takes the
# keyboard from the saver a moment; the saver ends, and the lock screen shows.
wait_log "^saver: another client took the keyboard, ending$" 5
wait_exit "$pid" 5
sleep 0.5
shoot HEADLESS-1 locked
[ "$(convert "$WORK/shots/locked.png" -crop 1x1+320+380 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')" = "#203040" ] ||
  fail "swaylock's colour does not show over the saver"
for _ in $(seq 100); do [ -e "$marks/off" ] && break; sleep 0.1; done
[ -e "$marks/off" ] || fail "the power-off timeout did not fire after the saver"
# sway 1.7's headless backend cannot power its output down (its log says "Failed to commit
# output"): the output stays on, so the power-off case is not seen here.
echo "cpu: shown $shown %, under swaylock 0 (it ended)"
echo "lock wayland: ok"
