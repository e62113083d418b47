#!/usr/bin/env bash
# The saver on a compositor without the layer shell: weston headless (software compositing,
# one 640x400 output). It covers the output with a fullscreen toplevel, the model in its
# middle, and ends cleanly on SIGTERM. (Weston has no virtual keyboard for a test to type
# with; keys are the sway test's.)
source "$(dirname "$0")/lib.sh" "$1"
WL_TOOLS=(weston weston-info weston-screenshooter)
source "$(dirname "$0")/wayland/compositor.sh"

start_weston 640x400
start_wl_saver /s
wait_log "^first-frame:" 60
grep -q "^backend: wayland wayland-1$" "$GLIMMERDRIFT_LOG" || fail "not on Wayland"
grep -q "^wayland: fullscreen toplevel on " "$GLIMMERDRIFT_LOG" || fail "no fullscreen toplevel"
grep -q "^wayland: layer surface" "$GLIMMERDRIFT_LOG" && fail "a layer surface on weston"
grep -q "^window: shown 640x400+0+0$" "$GLIMMERDRIFT_LOG" || fail "the output is not covered"
sleep 6  # grown in
(cd "$WORK/shots" && as_user weston-screenshooter) || fail "weston-screenshooter failed"
shot=$(ls "$WORK"/shots/wayland-screenshot-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "no screenshot"
convert "$shot" -alpha off "$WORK/shots/weston.png"
[ -z "${GD_SHOTS:-}" ] || cp "$WORK/shots/weston.png" "$GD_SHOTS/wayland-weston.png"
check_model_at "$WORK/shots/weston.png" 640x340+0+60 320 140 70
# The saver itself (under runuser, under the shell of the background job), not runuser,
# which would end with the signal.
kill "$(pgrep -P "$(pgrep -P "$SAVER")")"
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM ended it with $EXIT_CODE"
grep -q "^exit$" "$GLIMMERDRIFT_LOG" || fail "no clean end"
echo "wayland_weston: ok"
