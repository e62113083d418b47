#!/usr/bin/env bash
# The settings dialog as a user meets it: opened with no argument, /c and -c, centred and
# 488 x 313 inside its border; hovering and clicking a ball stores its index at once; a
# click and the keyboard untick boxes, Enter stores exactly those ticks; Alt+F4 stores
# nothing; the full-screen saver then shows only the molecules left ticked, with the frame
# counter when it was ticked. The line of the user's own molecules counts them and its
# button makes their folder and hands it to the file manager (here a stand-in xdg-open,
# then a stand-in gio; with neither, the message names the folder). A save onto a full or
# read-only disk says why it failed, ends with 1 and changes nothing.
source "$(dirname "$0")/lib.sh" "$1"
start_display
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/opened"\n' "$WORK" >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
export PATH=$WORK/bin:$PATH
FOLDER=$XDG_DATA_HOME/glimmerdrift/molecules
STORE=$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg
# The dialog's client area on the 1024 x 768 screen: centred, inside a 2-pixel border.
CX=$(((1024 - 492) / 2 + 2))
CY=$(((768 - 317) / 2 + 2))

open_dialog() {
  : >"$GLIMMERDRIFT_LOG"
  xdotool mousemove $((CX + 440)) $((CY + 20))  # over the dialog, over no item
  start_saver "$@"
  wait_log "^dialog: first-frame" 20
  grep -q "^dialog: shown 488x313$" "$GLIMMERDRIFT_LOG" || fail "'$*' did not show 488x313"
}

box_xy() {  # the check square of molecule box $1, on the screen
  echo $((CX + ($1 % 3) * 160 + 12 + 5)) $((CY + ($1 / 3) * 20 + 50 + 8))
}

click_box() {
  # shellcheck disable=SC2046  # two numbers
  xdotool mousemove $(box_xy "$1") click 1
  wait_log "^dialog: tick $1 0" 5
}

stored_ticks() {
  sed -n 's/^"ArrayIsShowRes"=hex://p' "$STORE" 2>/dev/null | tr -d '\r'
}

# 1. No argument: the dialog, then a ball under the pointer and a click on it.
open_dialog
shot() { import -window root "$WORK/$1.png"; [ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/$1.png" "$GD_E2E_SHOTS/"; }
shot dialog
# The border is button-shadow grey, the view inside it black with the yellow title above.
border=$(convert "$WORK/dialog.png" -format '%[pixel:p{'$((CX - 1))','$((CY + 150))'}]' info:)
case $border in srgb\(128,128,128\) | gray\(128\) | "srgb(50.1961%,50.1961%,50.1961%)") ;;
  *) fail "the border is $border" ;; esac
yellow=$(convert "$WORK/dialog.png" -crop 488x45+$CX+$CY +repage \
  -fx '(r>0.9 && g>0.6 && b<0.7) ? 1 : 0' -format '%[fx:mean]' info:)
awk -v y="$yellow" 'BEGIN { exit !(y > 0.02) }' || fail "no yellow title at the top ($yellow)"

# In the gap between two rows of boxes, at the middle, the balls turn by.
hovered=
for y in 168 148 188 128; do
  xdotool mousemove $((CX + 244)) $((CY + y))
  sleep 0.3
  hovered=$(sed -n 's/^dialog: hover \([0-4]\)$/\1/p' "$GLIMMERDRIFT_LOG" | tail -1)
  [ -n "$hovered" ] && break
done
[ -n "$hovered" ] || fail "no item under the pointer in the gaps"
xdotool click 3  # the right button chooses like the left
wait_log "^dialog: select " 5
selected=$(sed -n 's/^dialog: select //p' "$GLIMMERDRIFT_LOG" | tail -1)
grep -q "^\"MeshResolutions\"=dword:0000000$selected" "$STORE" || fail "item $selected not stored at once"

# Untick box 4 with a click (it takes the focus), box 0 with Shift+Tab and Space; Enter.
click_box 4
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space
wait_log "^dialog: tick 0 0" 5
xdotool key Return
wait_log "^dialog: ok" 5
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the dialog ended with $EXIT_CODE"
[ "$(stored_ticks)" = "00,01,01,01,00,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01" ] ||
  fail "stored ticks $(stored_ticks)"
! grep -q "^window:" "$GLIMMERDRIFT_LOG" || fail "configure mode showed the saver window"

# 2. /c: the folder line, its button (clicked, then Enter on it); tick Show FPS, untick a
# box, then Alt+F4: nothing changes.
before=$(cat "$STORE")
open_dialog /c
grep -qF "dialog: molecule files 0 in $FOLDER" "$GLIMMERDRIFT_LOG" || fail "no count of the user's molecules"
[ ! -e "$FOLDER" ] || fail "the folder was made before the button"
xdotool mousemove $((CX + 304 + 40)) $((CY + 277 + 12)) click 1
wait_log "^dialog: open folder " 5
[ -d "$FOLDER" ] || fail "the button did not make $FOLDER"
for _ in $(seq 50); do [ -s "$WORK/opened" ] && break; sleep 0.1; done
[ "$(cat "$WORK/opened" 2>/dev/null)" = "$FOLDER" ] || fail "xdg-open got '$(cat "$WORK/opened" 2>/dev/null)'"
# The click left the focus on the button: Enter presses it again, and the dialog stays.
xdotool key Return
for _ in $(seq 50); do [ "$(grep -c "^dialog: open folder " "$GLIMMERDRIFT_LOG")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c "^dialog: open folder " "$GLIMMERDRIFT_LOG")" -ge 2 ] || fail "Enter on the focused folder button did not press it"
still_running "$SAVER" || fail "Enter on the focused folder button closed the dialog"
xdotool mousemove $((CX + 22 + 5)) $((CY + 281 + 8)) click 1
wait_log "^dialog: tick CheckBoxFPS 1" 5
click_box 7
xdotool key alt+F4
wait_log "^dialog: closed without storing" 5
wait_exit "$SAVER" 10
[ "$(cat "$STORE")" = "$before" ] || fail "Alt+F4 changed the store"

# 2b. Without xdg-open, `gio open` shows the folder; with no opener at all, the message
# names the folder so the user can go there. (The saver's own PATH holds only these.)
mkdir -p "$WORK/gio-only" "$WORK/no-openers"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/gio-opened"\n' "$WORK" >"$WORK/gio-only/gio"
chmod +x "$WORK/gio-only/gio"
for openers in gio-only no-openers; do
  : >"$GLIMMERDRIFT_LOG"
  PATH=$WORK/$openers start_saver /c
  wait_log "^dialog: first-frame" 20
  xdotool mousemove $((CX + 304 + 40)) $((CY + 277 + 12)) click 1
  if [ "$openers" = gio-only ]; then
    wait_log "^dialog: open folder " 5
    for _ in $(seq 50); do [ -s "$WORK/gio-opened" ] && break; sleep 0.1; done
    [ "$(cat "$WORK/gio-opened" 2>/dev/null)" = "$(printf 'open\n%s' "$FOLDER")" ] ||
      fail "gio got '$(cat "$WORK/gio-opened" 2>/dev/null)'"
  else
    wait_log "^error: The folder $FOLDER could not be shown: nothing here could show it" 10
    grep -qF "xdg-open is not installed; gio is not installed" "$WORK/out" ||
      fail "the message does not say what was tried"
  fi
  still_running "$SAVER" || fail "the dialog ended after Open folder ($openers)"
  xdotool key Escape
  wait_exit "$SAVER" 10
done

# 3. -c and /c:1234: every box but caffeine (1) unticked, Show FPS ticked, Escape stores.
open_dialog /c:1234
xdotool key Escape
wait_log "^dialog: ok" 5
wait_exit "$SAVER" 10
open_dialog -c
for n in $(seq 2 27) ; do
  [ "$n" = 4 ] || click_box "$n"
done
xdotool mousemove $((CX + 22 + 5)) $((CY + 281 + 8)) click 1
wait_log "^dialog: tick CheckBoxFPS 1" 5
xdotool key Return
wait_exit "$SAVER" 10
grep -q '^"isShowFPS"=dword:00000001' "$STORE" || fail "Show FPS not stored"

# 4. The saver shows only caffeine, with the frame counter from the start.
: >"$GLIMMERDRIFT_LOG"
xdotool mousemove 1000 700
start_saver /s
wait_log "^molecule:" 30
grep -q "^settings: show-fps 1, molecules 1$" "$GLIMMERDRIFT_LOG" || fail "the saver read other settings"
grep "^molecule:" "$GLIMMERDRIFT_LOG" | grep -qv -i caffeine && fail "a molecule not ticked showed"
grep -qi "^molecule: .*caffeine" "$GLIMMERDRIFT_LOG" || fail "caffeine did not show"
kill "$SAVER"
wait_exit "$SAVER" 10

# 5. A full disk and a read-only one (root only: they are mounted here): OK says why
# nothing could be stored and the dialog ends with 1; the stored settings stay as they
# were, with no lock or temporary file beside them; once there is room, OK stores.
mkdir -p "$WORK/full" "$WORK/ro"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=256k tmpfs "$WORK/full" 2>/dev/null; then
  echo "NOTE: no small disk could be mounted here (not root?): full and read-only disks not tested"
else
  trap 'umount "$WORK/ro" "$WORK/full" 2>/dev/null; cleanup' EXIT
  mkdir -p "$WORK/full/glimmerdrift/Software" "$WORK/ro/glimmerdrift/Software"
  cp "$STORE" "$WORK/full/glimmerdrift/Software/"
  cp "$STORE" "$WORK/ro/glimmerdrift/Software/"
  dd if=/dev/zero of="$WORK/full/filler" bs=4k >/dev/null 2>&1 || true
  mount --bind "$WORK/ro" "$WORK/ro" && mount -o remount,bind,ro "$WORK/ro"
  for place in full ro; do
    folder=$WORK/$place/glimmerdrift/Software
    before=$(cat "$folder/Glimmerdrift.reg")
    : >"$WORK/out"
    XDG_CONFIG_HOME=$WORK/$place open_dialog /c
    xdotool mousemove $((CX + 22 + 5)) $((CY + 281 + 8)) click 1
    wait_log "^dialog: tick CheckBoxFPS 0" 5
    xdotool key Return
    wait_exit "$SAVER" 10
    [ "$EXIT_CODE" = 1 ] || fail "storing onto the $place disk: the dialog ended with $EXIT_CODE"
    grep -q "Failed to set data for 'isShowFPS': cannot save .*Glimmerdrift.reg: \(No space left on device\|Read-only file system\)" \
      "$WORK/out" || fail "the $place disk: the message does not say why: $(cat "$WORK/out")"
    [ "$(cat "$folder/Glimmerdrift.reg")" = "$before" ] || fail "the $place disk: the settings changed"
    [ "$(ls -A "$folder")" = Glimmerdrift.reg ] || fail "the $place disk: left $(ls -A "$folder")"
  done
  rm "$WORK/full/filler"
  XDG_CONFIG_HOME=$WORK/full open_dialog /c
  xdotool mousemove $((CX + 22 + 5)) $((CY + 281 + 8)) click 1
  wait_log "^dialog: tick CheckBoxFPS 0" 5
  xdotool key Return
  wait_exit "$SAVER" 10
  [ "$EXIT_CODE" = 0 ] || fail "with room again the dialog ended with $EXIT_CODE"
  grep -q '^"isShowFPS"=dword:00000000' "$WORK/full/glimmerdrift/Software/Glimmerdrift.reg" ||
    fail "with room again the settings were not stored"
fi
echo "dialog: ok"
