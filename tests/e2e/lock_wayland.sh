#!/usr/bin/env bash
# The owner's lock and power-off on sway headless while the saver shows: swayidle starts
# it, and its later lock timeout (the real swaylock) and power-off timeout fire while it
# runs; no idle inhibitor is held. What the saver costs meanwhile is printed.
source "$(dirname "$0")/lib.sh" "$1"
WL_TOOLS=(sway swaymsg swayidle swaylock)
source "$(dirname "$0")/wayland/compositor.sh"

# Per cent of a core the process $1 used over $2 seconds.
cpu_percent() {
  local ticks=$(getconf CLK_TCK) before after
  before=$(awk '{print $14 + $15}' "/proc/$1/stat")
  sleep "$2"
  after=$(awk '{print $14 + $15}' "/proc/$1/stat")
  awk -v d=$((after - before)) -v t="$ticks" -v s="$2" 'BEGIN { printf "%.1f\n", 100 * d / t / s }'
}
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
still_running "$pid" || fail "the saver ended before the lock"
sleep 1
locked=$(cpu_percent "$pid" 2)
for _ in $(seq 100); do [ -e "$marks/off" ] && break; sleep 0.1; done
[ -e "$marks/off" ] || fail "the power-off timeout did not fire while the saver runs"
sleep 0.5
if still_running "$pid"; then off="$(cpu_percent "$pid" 2) %"; else off="0 (it ended: $(grep -E "^(wayland|window|saver):" "$GLIMMERDRIFT_LOG" | tail -1))"; fi
# sway 1.7 has no ext-session-lock: swaylock is an overlay surface like the saver's, and
# the headless output goes on asking for frames when powered down. The figures tell.
echo "cpu: shown $shown %, under swaylock $locked %, locked and powered down $off"
echo "lock wayland: ok"
