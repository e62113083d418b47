#!/usr/bin/env bash
# The saver on a real Wayland compositor: sway headless (no GPU; the compositor composites
# in software, the saver renders through EGL on llvmpipe) with a 640x400 output and a
# 960x720 one at scale 2. One overlay-layer surface per output covering it with the model
# in its middle, above a fullscreen window (fullscreen toplevels with
# GLIMMERDRIFT_WAYLAND_SHELL=xdg); the scale-2 output drawn at its own pixels with the
# overlays at factor 2; no idle inhibitor in run mode (the compositor's idle timers go on),
# one per surface for -root; a key on either output closes all with one close check; the
# pointer hidden, the wheel counted as on X11; one instance per Wayland display; an output
# plugged in while it runs gets a window, and one unplugged (on a nested sway, whose outputs
# are windows that can be closed) is survived; the settings dialog opens, goes on two
# seconds after handing its folder to a file manager that stays in the foreground, OK
# stores and the compositor's close stores nothing; -backend x11 still runs through sway's XWayland; without a compositor X11 takes
# over, and without either the error names both. Keys come from a virtual keyboard there
# from the start.
source "$(dirname "$0")/lib.sh" "$1"
WL_TOOLS=(sway swaymsg grim)
source "$(dirname "$0")/wayland/compositor.sh"

start_sway "output HEADLESS-1 mode 640x400 position 0 0
output HEADLESS-2 mode 960x720 position 640 0 scale 2" 2
start_input keyboard

# Waits until the program on Wayland has the keyboard (its log is new in each part).
wait_keyboard() {
  wait_log "^wayland: seat with keyboard" 10
}

# --- 1. Run mode on both outputs, above a fullscreen window (a grey picture) -------------
convert -size 64x40 xc:gray50 "$WORK/grey.png"
chmod 644 "$WORK/grey.png"
as_user weston-image "$WORK/grey.png" >>"$WORK/out" 2>&1 &
GREY=$!
PIDS+=($GREY)
for _ in $(seq 50); do
  as_user swaymsg -t get_tree | grep -q '"app_id": "org.freedesktop.weston.wayland-image"' && break
  sleep 0.1
done
as_user swaymsg '[app_id="org.freedesktop.weston.wayland-image"] move to output HEADLESS-1, fullscreen enable' >/dev/null
sleep 0.5
shoot HEADLESS-1 grey
read -r n _ _ < <(coloured_centre "$WORK/shots/grey.png" 640x400+0+0)
[ "$(convert "$WORK/shots/grey.png" -crop 320x200+160+100 -format '%[fx:int(255*mean)]' info:)" \
  -gt 100 ] && [ "$n" = 0 ] || fail "the grey picture does not fill HEADLESS-1"
start_wl_saver /s
wait_count "^first-frame:" 2 60
grep -q "^backend: wayland wayland-1$" "$GLIMMERDRIFT_LOG" || fail "not on Wayland"
for output in HEADLESS-1 HEADLESS-2; do
  grep -q "^wayland: layer surface on $output$" "$GLIMMERDRIFT_LOG" ||
    fail "no layer surface on $output"
done
grep -q "^window: shown 640x400+0+0$" "$GLIMMERDRIFT_LOG" || fail "HEADLESS-1 not covered"
grep -q "^window: shown 960x720+640+0$" "$GLIMMERDRIFT_LOG" ||
  fail "HEADLESS-2 not covered at its own pixels"
grep -q "^overlay: scale 1 at 96 dpi monitor 0$" "$GLIMMERDRIFT_LOG" || fail "monitor 0 not at 96 dpi"
grep -q "^overlay: scale 2 at 192 dpi monitor 1$" "$GLIMMERDRIFT_LOG" || fail "scale 2 not followed"
! grep -q "^idle-inhibit:" "$GLIMMERDRIFT_LOG" || fail "run mode holds idle off"
[ "$(count_log "^saver-flag: left alone")" = 1 ] || fail "the flag was not left alone"

sleep 6  # grown in
shoot HEADLESS-1 run-1
shoot HEADLESS-2 run-2
# The middle of each output, below the name: the coloured model near the output's middle
# (on HEADLESS-1 over the fullscreen picture, which a surface of the top layer stays under).
check_model_at "$WORK/shots/run-1.png" 640x340+0+60 320 140 70
check_model_at "$WORK/shots/run-2.png" 960x600+0+120 480 240 100
# The name at factor 2: nothing inside the doubled margin, letters from (16, 16).
read -r n _ _ < <(coloured_centre "$WORK/shots/run-2.png" 16x16+0+0)
[ "$n" = 0 ] || fail "something drawn inside the doubled name margin"
read -r n _ _ < <(coloured_centre "$WORK/shots/run-2.png" 200x48+16+16)
[ "$n" -gt 100 ] || fail "no name from (16, 16) at factor 2"
# Drawn at the output's pixels, not at half of them and stretched.
read -r even odd < <(pair_differences "$WORK/shots/run-2.png" 480x400+240+200)
[ "$odd" -gt 500 ] && [ "$even" -gt $((odd / 4)) ] ||
  fail "HEADLESS-2 looks stretched from half its pixels ($even/$odd pairs differ)"

# HEADLESS-1 given scale 2 while shown: drawn at its pixels still, the overlays at factor 2.
as_user swaymsg output HEADLESS-1 scale 2 >/dev/null
wait_log "^wayland: output HEADLESS-1 changed to 640x400 at 192 dpi$" 10
wait_log "^overlay: scale 2 at 192 dpi monitor 0$" 10
sleep 1
shoot HEADLESS-1 rescaled
read -r n _ _ < <(coloured_centre "$WORK/shots/rescaled.png" 16x16+0+0)
[ "$n" = 0 ] || fail "something drawn inside the doubled name margin after the new scale"
read -r n _ _ < <(coloured_centre "$WORK/shots/rescaled.png" 200x48+16+16)
[ "$n" -gt 100 ] || fail "no name from (16, 16) after the new scale"
read -r even odd < <(pair_differences "$WORK/shots/rescaled.png" 320x200+160+100)
[ "$odd" -gt 200 ] && [ "$even" -gt $((odd / 4)) ] ||
  fail "HEADLESS-1 looks stretched after the new scale ($even/$odd pairs differ)"
as_user swaymsg output HEADLESS-1 scale 1 >/dev/null
wait_log "^wayland: output HEADLESS-1 changed to 640x400 at 96 dpi$" 10

# A second saver on this display ends at once.
as_user "$PROGRAM" /s >>"$WORK/out" 2>&1 || fail "the second instance ended with $?"
grep -q "^mode: another instance runs; ending$" "$GLIMMERDRIFT_LOG" || fail "a second instance ran"

# A key held repeats at the compositor's rate (Wayland sends no repeats of its own): Left
# held a second and a half turns the model with many key-downs, closing nothing.
wait_keyboard
input press Left
sleep 1.5
input release Left
sleep 0.5
[ "$(count_log "^key: 37 ")" -ge 10 ] || fail "Left held gave $(count_log "^key: 37 ") key-downs"
still_running "$SAVER" || fail "a key without a character closed the saver"

# A key on the focused output (the one mapped last) closes both.
input key q
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after a key"
[ "$(count_log "^close-check: asked")" = 1 ] || fail "not one close check"
! grep -q "^saver-flag: restored" "$GLIMMERDRIFT_LOG" || fail "run mode switched the flag"
as_user swaymsg '[app_id="org.freedesktop.weston.wayland-image"] kill' >/dev/null
wait_exit "$GREY" 10

# --- 2. -root without XSCREENSAVER_WINDOW: every output, no input watched, SIGTERM ends it
: >"$GLIMMERDRIFT_LOG"
start_wl_saver -root
wait_count "^first-frame:" 2 60
grep -q "^backend: wayland wayland-1$" "$GLIMMERDRIFT_LOG" || fail "-root is not on Wayland"
[ "$(count_log "^window: shown")" = 2 ] || fail "-root does not cover both outputs"
[ "$(count_log "^idle-inhibit: on")" = 2 ] || fail "-root holds no idle inhibitor per surface"
wait_keyboard
input key q
sleep 1
still_running "$SAVER" || fail "-root watched a key"
kill "$(pgrep -P "$(pgrep -P "$SAVER")")"
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "-root ended with $EXIT_CODE on SIGTERM"

# --- 3. Fullscreen toplevels; an output plugged in; a key on the other output ------------
: >"$GLIMMERDRIFT_LOG"
WL_ENV=(GLIMMERDRIFT_WAYLAND_SHELL=xdg)
start_wl_saver /s
WL_ENV=()
wait_count "^first-frame:" 2 60
for output in HEADLESS-1 HEADLESS-2; do
  grep -q "^wayland: fullscreen toplevel on $output$" "$GLIMMERDRIFT_LOG" ||
    fail "no fullscreen toplevel on $output"
done
as_user swaymsg create_output >/dev/null
wait_log "^wayland: output HEADLESS-3 added 1920x1080+1120+0$" 10
wait_log "^window: shown 1920x1080+1120+0$" 10
wait_count "^first-frame:" 3 60
sleep 6
shoot HEADLESS-3 plugged
check_model_at "$WORK/shots/plugged.png" 1920x960+0+120 960 420 320
as_user swaymsg focus output HEADLESS-1 >/dev/null
wait_keyboard
input key space
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after a key on HEADLESS-1"
[ "$(count_log "^close-check: asked")" = 1 ] || fail "not one close check for three windows"
! grep -q "^idle-inhibit:" "$GLIMMERDRIFT_LOG" || fail "run mode held idle off"

# --- 4. The settings dialog: its folder button with a file manager that stays in the
# foreground (the dialog waits two seconds for it, then goes on); from there Tab, Tab, Tab,
# Space untick the first box; Enter stores.
: >"$GLIMMERDRIFT_LOG"
mkdir -p "$WORK/openers"
printf '#!/bin/sh\necho "$1" >>"%s/shots/opened"\nexec sleep 8\n' "$WORK" >"$WORK/openers/xdg-open"
chmod 755 "$WORK/openers" "$WORK/openers/xdg-open"
WL_ENV=(PATH="$WORK/openers:/usr/bin:/bin")
start_wl_saver
WL_ENV=()
wait_log "^dialog: first-frame" 30
grep -q "^dialog: shown 488x313$" "$GLIMMERDRIFT_LOG" || fail "the dialog is not 488x313"
shoot HEADLESS-1 dialog
# Back from OK to the folder button; Space held a tenth of a second, as a finger does: its
# release comes while the dialog waits, and must not become a repeat that opens it again.
wait_keyboard
input press Shift_L
input key Tab
input release Shift_L
input press space
sleep 0.1
input release space
pressed_at=$SECONDS
wait_log "^dialog: open folder " 10
[ $((SECONDS - pressed_at)) -le 4 ] || fail "the dialog waited $((SECONDS - pressed_at)) s for the opener"
sleep 0.5
[ "$(cat "$WORK/shots/opened")" = "$XDG_DATA_HOME/glimmerdrift/molecules" ] ||
  fail "xdg-open was started with: $(tr '\n' ' ' <"$WORK/shots/opened")"
input key Tab Tab Tab space
wait_log "^dialog: tick 0 0$" 10
input key Return
wait_log "^dialog: ok$" 10
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the dialog ended with $EXIT_CODE"
STORE=$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg
grep -q '^"ArrayIsShowRes"=hex:00,01,01,' "$STORE" || fail "OK did not store the ticks"

# The compositor's close (as its title bar's close button) stores nothing, the ticks of the
# moment included.
: >"$GLIMMERDRIFT_LOG"
cp "$STORE" "$WORK/stored"
start_wl_saver
wait_log "^dialog: first-frame" 30
wait_keyboard
input key Tab space
wait_log "^dialog: tick CheckBoxFPS 1$" 10
as_user swaymsg '[app_id=glimmerdrift] kill' >/dev/null
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the dialog ended with $EXIT_CODE when the compositor closed it"
grep -q "^dialog: closed without storing$" "$GLIMMERDRIFT_LOG" || fail "the close stored"
cmp -s "$STORE" "$WORK/stored" || fail "the compositor's close changed the settings"

# --- 5. The pointer (a virtual one, plugged in while the saver runs): hidden over the
# saver; a click and the wheel close nothing, as on X11; three pixels of motion close it.
: >"$GLIMMERDRIFT_LOG"
: >"$WORK/out"
WL_ENV=(WAYLAND_DEBUG=client)  # the requests, on stderr
start_wl_saver /s
WL_ENV=()
wait_count "^first-frame:" 2 60
start_input pointer
wait_log "^wayland: seat with keyboard pointer$" 10
input move 0 0
input click 1
for _ in $(seq 100); do
  grep -q "wl_pointer@[0-9]*\.set_cursor([0-9]*, nil, 0, 0)" "$WORK/out" && break
  sleep 0.1
done
grep -q "wl_pointer@[0-9]*\.set_cursor([0-9]*, nil, 0, 0)" "$WORK/out" ||
  fail "the cursor was not hidden"
# The wheel once the pointer is over the saver (the cursor hidden on its entering).
input wheel 1
input wheel -2
for _ in $(seq 100); do [ "$(count_log "^wheel:")" -ge 2 ] && break; sleep 0.1; done
sleep 1
still_running "$SAVER" || fail "the pointer's coming, a click or the wheel closed the saver"
# A notch towards the user zooms out, as on X11 and Windows (-120 a notch).
[ "$(sed -n 's/^wheel: \(-\?[0-9]*\) .*/\1/p' "$GLIMMERDRIFT_LOG" | tr '\n' ' ')" = "-120 240 " ] ||
  fail "the wheel gave: $(grep "^wheel:" "$GLIMMERDRIFT_LOG" | tr '\n' ' ')"
input move 3 3
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after the pointer moved"
[ "$(count_log "^close-check: asked")" = 1 ] || fail "not one close check for a motion"
stop_input pointer

# --- 6. -backend x11 through sway's XWayland; X11 when no compositor answers -------------
as_user swaymsg exec 'echo $DISPLAY > '"$WORK/shots/display" >/dev/null
for _ in $(seq 50); do [ -s "$WORK/shots/display" ] && break; sleep 0.1; done
XDISPLAY=$(cat "$WORK/shots/display" 2>/dev/null || true)
# Runs the saver with arguments "$@" and the environment of X11_ENV, checks it is on X11,
# and closes it with a key.
run_on_x11() {
  : >"$GLIMMERDRIFT_LOG"
  WL_ENV=("${X11_ENV[@]}")
  start_wl_saver "$@"
  WL_ENV=()
  wait_count "^first-frame:" 2 60
  grep -q "^backend: x11 $XDISPLAY" "$GLIMMERDRIFT_LOG" || fail "'$*' is not on X11"
  # XWayland shows the window in its own time, and nothing tells when sway has given it
  # the keyboard: q until the saver ends.
  for _ in $(seq 20); do
    input key q
    sleep 0.5
    still_running "$SAVER" || break
  done
  wait_exit "$SAVER" 10
  [ "$EXIT_CODE" = 0 ] || fail "'$*' ended with $EXIT_CODE on X11"
}
if [ -z "$XDISPLAY" ]; then
  echo "NOTE: this sway has no XWayland; the X11 backend under it is not tested"
else
  X11_ENV=(DISPLAY="$XDISPLAY")
  run_on_x11 -backend x11 /s
  X11_ENV=(DISPLAY="$XDISPLAY" WAYLAND_DISPLAY=nope)
  run_on_x11 /s
  grep -q "^backend: x11 $XDISPLAY (no Wayland compositor answers at \"nope\"" \
    "$GLIMMERDRIFT_LOG" || fail "the fall back to X11 is not said"
fi

# An error on Wayland: the line on stderr and X11's message box through XWayland.
if [ -n "$XDISPLAY" ]; then
  : >"$GLIMMERDRIFT_LOG"
  : >"$WORK/out"
  mkdir -p "$WORK/bad/glimmerdrift/Software"
  printf '[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\n"isShowFPS"="yes"\n' \
    >"$WORK/bad/glimmerdrift/Software/Glimmerdrift.reg"
  chown -R "$WL_USER:" "$WORK/bad"
  WL_ENV=(DISPLAY="$XDISPLAY" GLIMMERDRIFT_NO_DIALOGS=0 XDG_CONFIG_HOME="$WORK/bad")
  start_wl_saver /s
  WL_ENV=()
  wait_log "^error: Invalid data type for 'isShowFPS'" 30
  sleep 2
  shoot HEADLESS-1 error-box
  read -r n _ _ < <(convert "$WORK/shots/error-box.png" -colorspace gray -threshold 90% txt:- |
    awk -F'[,: ]+' '/#FFFFFF|white/ {n++} END {print n + 0, 0, 0}')
  [ "$n" -gt 20000 ] || fail "no message box on the screen ($n white pixels)"
  grep -q "^glimmerdrift: Invalid data type for 'isShowFPS'$" "$WORK/out" || fail "no line on stderr"
  kill "$(pgrep -P "$(pgrep -P "$SAVER")")"  # the box ends on SIGTERM too
  wait_exit "$SAVER" 10
fi
set +e
WL_ENV=(WAYLAND_DISPLAY=nope)
as_user "$PROGRAM" /s >"$WORK/neither" 2>&1
code=$?
set -e
WL_ENV=()
[ "$code" = 3 ] || fail "without a display the saver ended with $code"
grep -q "no X display answers (DISPLAY is not set), and no Wayland compositor answers at \"nope\"" \
  "$WORK/neither" || fail "the error does not name both: $(cat "$WORK/neither")"

# --- 7. An output unplugged: a nested sway, whose outputs are windows of the outer one ----
start_sway "" 2 nested
stop_input keyboard
start_input keyboard  # on the nested sway
: >"$GLIMMERDRIFT_LOG"
start_wl_saver /s
wait_count "^first-frame:" 2 60
OUTER=${WL_SWAYS[0]}
runuser -u "$WL_USER" -- env -i XDG_RUNTIME_DIR="$OUTER" SWAYSOCK="$OUTER/ipc.sock" \
  swaymsg '[title="wlroots - WL-2"] kill' >/dev/null
wait_log "^wayland: output WL-2 gone$" 10
wait_log "^window: dropped with monitor 1$" 10
sleep 1
still_running "$SAVER" || fail "the saver ended with its output"
shoot WL-1 survivor-a
sleep 1
shoot WL-1 survivor-b
cmp -s "$WORK/shots/survivor-a.png" "$WORK/shots/survivor-b.png" && fail "WL-1 stopped drawing"
wait_keyboard
input key q
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "ended with $EXIT_CODE after its output was unplugged"
[ "$(count_log "^saver-flag: left alone")" = 1 ] || fail "the flag was not left alone"
echo "wayland: ok"
