#!/usr/bin/env bash
# The keyboard controls of the full-screen saver under Wine, seen on the screen: Delete loads
# another molecule, F1 brings the faded help back, Shift pauses and resumes, PageUp zooms,
# End changes the look and F5 shows the frame counter. While paused nothing moves, so an
# Expose (which repaints the frozen scene) shows a key's effect alone.
source "$(dirname "$0")/wine_lib.sh" "$1"
SETTINGS_KEY='HKCU\Software\Glimmerdrift'
start_session
remember_value "$SETTINGS_KEY" isShowFPS
reg_set "$SETTINGS_KEY" isShowFPS REG_DWORD 0
set_saver_flag 1

HELP_AREA=620x430+0+50                         # the help, below the molecule name
SCENE_AREA=${SCREEN_W}x$((SCREEN_H - 108))+0+60  # between the name and the frame counter
CORNER_X=$((SCREEN_W - 300))                    # the frame counter, 8 pixels in from the corner
CORNER_Y=$((SCREEN_H - 60))
COUNTER_CORNER=300x60+$CORNER_X+$CORNER_Y

# Brightness of the help text's glyphs, which overlay text raises whatever lies beneath.
help_brightness() {
  brightness_in_mask "$1" "$WORK/help-glyphs.png" "$HELP_AREA"
}

# Waits up to $1 seconds until the help's glyphs have gone dark.
wait_help_faded() {
  local deadline=$((SECONDS + $1))
  until awk -v b="$(help_brightness "$(shot help-faded)")" 'BEGIN { exit !(b < 0.35) }'; do
    [ $SECONDS -lt $deadline ] || fail "the help text did not fade out"
    sleep 1
  done
  sleep 2  # the last faint rest
}

start_full_screen /s
wait_log "^molecule:"
convert -size "$SCREEN" xc:black "$WORK/black.png"
start=$(shot start)
# The glyphs: light grey in the first frame, where the model is still small.
text_mask "$WORK/black.png" "$start" "$HELP_AREA" "$WORK/help-glyphs.png"
glyphs=$(white_pixels "$WORK/help-glyphs.png")
[ "$glyphs" -ge 2000 ] || fail "no help text at the start ($glyphs pixels)"
shown_at=$SECONDS

# Delete first: it also stops the 30-second changes, which could end a pause below.
xdotool key Delete
wait_log_count "^molecule:" 20 1

# The help fades out over 20 s of the saver's clock, which lags behind on a slow machine.
sleep_until $((shown_at + 18))
wait_help_faded 120

# F1 shows it again for 5 s.
faded=$(help_brightness "$(shot help-faded-later)")
xdotool key F1
sleep 0.3
again=$(help_brightness "$(shot help-again)")
echo "help glyph brightness: $(help_brightness "$start") first, $faded faded, $again after F1"
awk -v f="$faded" -v a="$again" 'BEGIN { exit !(a >= 0.6 && a >= f + 0.3) }' ||
  fail "F1 did not bring the help back (glyph brightness $faded, then $again)"
sleep 5
wait_help_faded 60

# Shift pauses: the picture stands still.
xdotool key Shift_L
sleep 0.5
paused=$(shot paused)
sleep 1
[ "$(changed_pixels "$paused" "$(shot paused-later)")" = 0 ] || fail "the picture moves paused"

# PageUp ten times: the frozen picture, repainted, is the same scene scaled about the centre
# by the new focal length over the old (a tenth of the screen's width).
for _ in $(seq 10); do xdotool key Prior; done
expose_saver
zoomed=$(shot zoomed)
focal=$(awk -v w="$SCREEN_W" 'BEGIN { print w / 10 }')
scale=$(awk -v f="$focal" 'BEGIN { print (f + 10) / f }')
convert "$paused" -distort SRT "$((SCREEN_W / 2)),$((SCREEN_H / 2)) $scale 0" "$WORK/scaled.png"
as_before=$(rms_difference "$zoomed" "$paused" "$SCENE_AREA")
as_scaled=$(rms_difference "$zoomed" "$WORK/scaled.png" "$SCENE_AREA")
echo "zoomed picture: rms $as_before against the one before, $as_scaled against it scaled"
awk -v b="$as_before" -v s="$as_scaled" 'BEGIN { exit !(b > 0.005 && s < b / 3) }' ||
  fail "PageUp did not zoom (rms $as_before unscaled, $as_scaled scaled)"

# End gives a new look at once. Some looks only start an animation, or draw what is there
# already (and each look first undoes a few of the last), so press until the screen changes.
looks=$(log_count "^look:")
last=$zoomed
for press in $(seq 15); do
  xdotool key End
  wait_log_count "^look:" 10 $((looks + press - 1))
  expose_saver
  look=$(shot "look-$press")
  [ "$(changed_pixels "$last" "$look" "$SCENE_AREA")" = 0 ] || break
  [ "$press" -lt 15 ] || fail "fifteen presses of End changed nothing on the screen"
  last=$look
done
[ "$(log_count "^look:")" = $((looks + press)) ] || fail "End did not give one look a press"
echo "End changed the look at press $press"

# F5 shows the frame counter in the bottom-right corner, and nothing else changes.
before=$(shot before-counter)
xdotool key F5
expose_saver
counter=$(shot counter)
box=$(changed_box "$before" "$counter")
echo "F5 changed $box"
read -r w h x y < <(tr 'x+' '  ' <<<"${box:-0x0+0+0}") || true
[ "${w:-0}" -ge 20 ] && [ "$x" -ge "$CORNER_X" ] && [ "$y" -ge "$CORNER_Y" ] &&
  [ $((x + w)) -le $((SCREEN_W - 8)) ] && [ $((y + h)) -le $((SCREEN_H - 8)) ] ||
  fail "F5 did not show the frame counter alone in the corner ($box)"

# Shift again resumes: the picture moves, and the counter gives the figure of a running saver.
xdotool key Shift_L
sleep 0.3
running=$(shot resumed)
sleep 1
[ "$(changed_pixels "$running" "$(shot resumed-later)")" -gt 1000 ] || fail "Shift did not resume"
sleep 1.5
figure=$(new_text_pixels "$before" "$(shot counter-running)" "$COUNTER_CORNER")
[ "$figure" -ge 50 ] || fail "no frame counter in the corner of the running saver ($figure pixels)"

close_with_key q
expect_saver_flag 1 "after the controls"
[ "$(reg_data "$SETTINGS_KEY" isShowFPS)" = 0x0 ] || fail "F5 wrote the frame-counter setting"
echo "wine controls: ok"
