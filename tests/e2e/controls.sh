#!/usr/bin/env bash
# The keyboard controls of the running saver, seen on screen and in the log: Delete brings
# the next molecule, End a new look, Shift pauses and resumes, PageUp zooms, F5 shows the
# frame counter, and F1 brings the faded help text back.
source "$(dirname "$0")/lib.sh" "$1"
start_display
xdotool mousemove 1000 700
start_saver /s
wait_log "^molecule:" 30
wait_log "^first-frame:" 30  # the molecule is read before the first frame is drawn
shot() { import -window root "$WORK/$1.png"; }
# Share of bright, grey-white pixels (the help font) in a region WxH+X+Y of a screenshot.
white_share() {
  convert "$WORK/$1.png" -crop "$2" -fx '(r>0.6 && abs(r-g)<0.1 && abs(g-b)<0.1) ? 1 : 0' \
    -format '%[fx:mean]' info:
}
# The key names of the help text, left of where the model turns.
HELP_KEYS=100x200+10+125

shot help-start
awk -v f="$(white_share help-start $HELP_KEYS)" 'BEGIN { exit !(f > 0.02) }' ||
  fail "the help text does not show at start"

molecules=$(grep -c "^molecule:" "$GLIMMERDRIFT_LOG")
xdotool key Delete
wait_log "^key: 46 " 5
for _ in $(seq 100); do
  [ "$(grep -c "^molecule:" "$GLIMMERDRIFT_LOG")" -gt "$molecules" ] && break
  sleep 0.1
done
[ "$(grep -c "^molecule:" "$GLIMMERDRIFT_LOG")" -gt "$molecules" ] || fail "Delete brought no new molecule"

looks=$(grep -c "^look:" "$GLIMMERDRIFT_LOG")
xdotool key End
wait_log "^key: 35 " 5
[ "$(grep -c "^look:" "$GLIMMERDRIFT_LOG")" -gt "$looks" ] || fail "End gave no new look"

# Paused, nothing else moves the camera (the look's zoom pulse would), so three PageUps
# must add their three steps exactly.
focal_of_last() { grep -- "$1" "$GLIMMERDRIFT_LOG" | tail -1 | sed 's/.* focal \([-0-9.]*\) .*/\1/'; }
xdotool key Shift_L
wait_log "paused 1" 5
before=$(focal_of_last "paused 1")
xdotool key Prior Prior Prior
for _ in $(seq 100); do
  [ "$(grep -c "^key: 33 " "$GLIMMERDRIFT_LOG")" -ge 3 ] && break
  sleep 0.05
done
after=$(focal_of_last "^key: 33 ")
awk -v a="$after" -v b="$before" 'BEGIN { d = a - b - 3; exit !(d > -0.02 && d < 0.02) }' ||
  fail "three PageUps did not zoom by three steps ($before -> $after)"

sleep 0.3
shot paused-1
sleep 1
shot paused-2
[ "$(compare -metric AE "$WORK/paused-1.png" "$WORK/paused-2.png" null: 2>&1)" = 0 ] ||
  fail "the picture moved while paused"
xdotool key Shift_L
sleep 1
shot resumed
[ "$(compare -metric AE "$WORK/paused-2.png" "$WORK/resumed.png" null: 2>&1)" != 0 ] ||
  fail "the picture stands still after resuming"

# The frame counter: right-aligned 8 pixels in from the bottom-right corner.
COUNTER=200x30+816+730
shot counter-off
xdotool key F5
sleep 1.5
shot counter-on
awk -v f="$(white_share counter-on $COUNTER)" 'BEGIN { exit !(f > 0.02) }' ||
  fail "F5 did not show the frame counter"

# The help fades out over 20 s of the saver's clock (slower than the wall clock when
# frames are slow), and F1 brings it back for 5 s.
deadline=$((SECONDS + 90))
while :; do
  shot help-faded
  awk -v f="$(white_share help-faded $HELP_KEYS)" 'BEGIN { exit !(f < 0.005) }' && break
  [ $SECONDS -lt $deadline ] || fail "the help text has not faded"
  sleep 2
done
xdotool key F1
sleep 0.5
shot help-again
awk -v f="$(white_share help-again $HELP_KEYS)" 'BEGIN { exit !(f > 0.02) }' ||
  fail "F1 did not bring the help text back"

mkdir -p "${GD_SHOTS:-$WORK}"
cp "$WORK"/*.png "${GD_SHOTS:-$WORK}/" 2>/dev/null || true
xdotool key q
wait_exit "$SAVER" 5
echo "controls: ok"
