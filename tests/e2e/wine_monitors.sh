#!/usr/bin/env bash
# Two monitors under Wine: Xephyr with two screens joined by Xinerama, its RandR switched
# off so Wine's X11 driver takes the monitors from Xinerama (with RandR on, Wine here lists
# only the first). One saver window per monitor at its place, a key closes both, the
# screen-saver flag is put back once. Wine needs a session of its own on that display.
unset WINEPREFIX
source "$(dirname "$0")/wine_lib.sh" "$1"
command -v Xephyr >/dev/null || fail "Xephyr is not installed (xserver-xephyr)"

# wine_lib's display, with a nested two-monitor server on it.
start_outer_display() {
  start_display
  local n _
  for n in $(seq 231 240); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xephyr ":$n" -screen 640x400x24 -screen 360x560x24 +xinerama -extension RANDR \
      -nolisten tcp -noreset >/dev/null 2>&1 &
    PIDS+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  done
  fail "no nested display could be started"
}
start_outer_display
start_display() { :; }  # the session goes on the nested display
start_session

set_saver_flag 1
: >"$LOG"
xdotool mousemove 100 100
start_saver /s
wait_log_count "^first-frame:" 60 1
grep -q "^window: shown 640x400+0+0$" "$LOG" || fail "monitor 0 is not covered"
grep -q "^window: shown 360x560+640+0$" "$LOG" || fail "monitor 1 is not covered"
wait_log "^molecule: .* monitor 1$"
expect_saver_flag 0 "while shown"
shot wine-monitors
close_with_key q
[ "$(log_count "^saver-flag: restored")" = 1 ] || fail "the flag was not put back once"
expect_saver_flag 1 "after closing"
echo "wine monitors: ok"
