#!/usr/bin/env bash
# The settings dialog of the .scr under Wine, with Windows' own check boxes and button: it
# opens centred with no argument and with /c; every control lies inside the view, so none
# covers the border; hovering and clicking a ball stores its index at once; a click and
# Tab + Space untick boxes and Enter stores exactly those ticks; Alt+F4 stores nothing; a
# stray MaxFrameRate stored as text breaks neither the dialog nor the saver and stays as it
# is; /s then reads what was stored.
source "$(dirname "$0")/wine_lib.sh" "$1"
start_session
KEY='HKCU\Software\Glimmerdrift'
for value in isShowFPS ArrayIsShowRes MeshResolutions MaxFrameRate; do remember_value "$KEY" "$value"; done
timeout 60 wine reg delete "$KEY" /f >/dev/null 2>&1 || true
CX=$(((SCREEN_W - 492) / 2 + 2))
CY=$(((SCREEN_H - 317) / 2 + 2))

open_dialog() {
  : >"$LOG"
  xdotool mousemove $((CX + 440)) $((CY + 20))
  start_saver "$@"
  wait_log "^dialog: first-frame" 60
  grep -q "^dialog: shown 488x313$" "$LOG" || fail "'$*' did not show 488x313"
  sleep 1
}

open_dialog
shot wine-dialog >/dev/null
# The system's controls, as the system has them: inside the view's 488 x 313 within the
# 2-pixel border (the third column's boxes, 160 wide from 332, are cut at the view's edge).
timeout 60 wine "$(dirname "$PROGRAM")/child_windows.exe" | tr -d '\r' >"$WORK/children" ||
  fail "child_windows.exe found no dialog"
grep -q '^client|492|317$' "$WORK/children" || fail "client area $(head -1 "$WORK/children")"
grep -q '^Button|d_methamphetamine_ion|334|92|490|109$' "$WORK/children" ||
  fail "box 8 is $(grep 'methamphetamine_ion' "$WORK/children")"
outside=$(awk -F'|' '$1 != "client" && $1 != "GlimmerdriftView" &&
  ($3 < 2 || $4 < 2 || $5 > 490 || $6 > 315)' "$WORK/children")
[ -z "$outside" ] || fail "controls over the border: $outside"
hovered=
for y in 168 148 188 128; do
  xdotool mousemove $((CX + 244)) $((CY + y))
  sleep 0.5
  hovered=$(sed -n 's/^dialog: hover \([0-4]\)\r\?$/\1/p' "$LOG" | tail -1)
  [ -n "$hovered" ] && break
done
[ -n "$hovered" ] || fail "no item under the pointer in the gaps"
xdotool click 1
wait_log "^dialog: select " 10
selected=$(sed -n 's/^dialog: select \([0-4]\).*/\1/p' "$LOG" | tail -1)
[ "$(reg_data "$KEY" MeshResolutions)" = "0x$selected" ] || fail "item $selected not stored at once"

# Box 4 by a click; Tab to box 5 and Space; then Enter.
xdotool mousemove $((CX + 160 + 12 + 5)) $((CY + 70 + 8)) click 1
wait_log "^dialog: tick 4 0" 10
xdotool key Tab space
wait_log "^dialog: tick 5 0" 10
xdotool key Return
wait_log "^dialog: ok" 10
wait_exit "$SAVER" 30
[ "$EXIT_CODE" = 0 ] || fail "the dialog ended with $EXIT_CODE"
want=01010101000001010101010101010101010101010101010101010101
[ "$(reg_data "$KEY" ArrayIsShowRes)" = "$want" ] || fail "stored $(reg_data "$KEY" ArrayIsShowRes)"
[ "$(reg_data "$KEY" isShowFPS)" = 0x0 ] || fail "Show FPS stored as $(reg_data "$KEY" isShowFPS)"

reg_set "$KEY" MaxFrameRate REG_SZ 30  # a hand edit's string where a DWORD belongs
open_dialog /c
xdotool mousemove $((CX + 22 + 5)) $((CY + 281 + 8)) click 1
wait_log "^dialog: tick CheckBoxFPS 1" 10
xdotool key alt+F4
wait_log "^dialog: closed without storing" 10
wait_exit "$SAVER" 30
[ "$(reg_data "$KEY" isShowFPS)" = 0x0 ] || fail "Alt+F4 stored Show FPS"
[ "$(reg_data "$KEY" ArrayIsShowRes)" = "$want" ] || fail "Alt+F4 changed the ticks"

grep -q "^settings: MaxFrameRate is a string, not a DWORD; 0 (no cap) is used" "$LOG" ||
  fail "no warning about the stray MaxFrameRate in the dialog"
start_full_screen /s
grep -q "^settings: show-fps 0, molecules 26" "$LOG" || fail "the saver read other settings"
grep -q "^settings: MaxFrameRate is a string" "$LOG" || fail "no warning in the saver"
! grep -q "^error:" "$LOG" || fail "an error: $(grep "^error:" "$LOG")"
close_with_key q
[ "$(reg_entry "$KEY" MaxFrameRate)" = "REG_SZ 30" ] || fail "MaxFrameRate is now $(reg_entry "$KEY" MaxFrameRate)"

echo "wine dialog: ok"
