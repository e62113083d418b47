#!/usr/bin/env bash
# The saver on GNOME: Debian's gnome-shell headless with a 1920x1080 monitor at scale 2
# and an 800x600 one beside it, on buses of the test's own (the shell needs a system bus).
# The settings dialog is a named, decorated window with the focus, drawn at scale 2; the
# saver covers both monitors at their own pixels with the overlays at each one's scale; a
# key ends it and the dialog has the focus again. The shell's windows, screenshots and keys come through its
# D-Bus interfaces (tests/tools/gnome_desktop.js). Skips only where the shell cannot start.
if [ -z "${GD_GNOME_BUS:-}" ]; then
  exec env GD_GNOME_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/gnome/shell.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
DESKTOP=(gjs "$HERE/../tools/gnome_desktop.js")
unset DISPLAY WAYLAND_DISPLAY
chmod 700 "$XDG_RUNTIME_DIR"
export HOME=$WORK/home
mkdir -p "$HOME" "$XDG_DATA_HOME/applications"
# The menu entry, where the shell finds it, and its program on the PATH (an entry whose
# program is missing is none): the windows take its name.
cp "$HERE/../../resources/linux/glimmerdrift.desktop" "$XDG_DATA_HOME/applications/"
mkdir -p "$WORK/bin"
ln -s "$PROGRAM" "$WORK/bin/glimmerdrift"
export PATH=$WORK/bin:$PATH
export GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_MOLECULE=caffeine GLIMMERDRIFT_LOOK=15

start_system_bus
start_gnome_shell 1920x1080 800x600
"${DESKTOP[@]}" scale Meta-0 2 || fail "the first monitor could not be given scale 2"
sleep 1

shot() {
  "${DESKTOP[@]}" shot "$WORK/$1.png" || fail "no screenshot"
  [ -z "${GD_SHOTS:-}" ] || cp "$WORK/$1.png" "$GD_SHOTS/gnome-$1.png"
}
# "x0 y0 n": where the coloured (saturated) pixels of crop $2 of picture $1 are, centred.
coloured() {
  convert "$1" -crop "$2" +repage -colorspace HSL -channel G -separate -threshold 40% txt:- |
    awk -F'[,: ]+' '/#FFFFFF|white/ {n++; sx += $1; sy += $2}
      END {if (n) printf "%d %d %d\n", sx / n, sy / n, n; else print "0 0 0"}'
}

# --- The dialog: named after its menu entry, decorated, focused ------------------------
start_saver /c
DIALOG=$SAVER
wait_log "^dialog: first-frame" 20
grep -q "^wayland: decorated dialog$" "$GLIMMERDRIFT_LOG" || fail "the dialog is not decorated"
# Sharp on the scale-2 monitor: twice the pixels, the layout the same.
for line in "wayland: buffer 984x634 at scale 2 on Glimmerdrift settings" \
  "dialog: drawn at scale 2" "dialog: shown 488x313"; do
  grep -q "^$line$" "$GLIMMERDRIFT_LOG" || fail "no '$line'"
done
sleep 1
dialog_window=$("${DESKTOP[@]}" windows | grep " Glimmerdrift settings$" || true)
[[ $dialog_window =~ ^focus\ glimmerdrift\.desktop\ 984x([0-9]+)\ Glimmerdrift\ settings$ ]] ||
  fail "the dialog is not a focused window named after its entry: $("${DESKTOP[@]}" windows)"
# libdecor's title bar: the window's frame (in pixels at scale 2) is the dialog's 313 layout
# units and a title bar above them. (The root's notification hides it in screenshots.)
title_bar=$((BASH_REMATCH[1] - 626))
[ "$title_bar" -ge 40 ] && [ "$title_bar" -le 120 ] ||
  fail "the dialog has no title bar (its frame is 984x${BASH_REMATCH[1]} pixels)"
shot dialog

# --- The saver on both monitors, each at its own scale ---------------------------------
start_saver /s
wait_count "^first-frame:" 2 40
for line in "window: shown 1920x1080+0+0" "window: shown 800x600+1920+0" \
  "overlay: scale 2 at 192 dpi monitor 0" "overlay: scale 1 at 96 dpi monitor 1"; do
  grep -q "^$line$" "$GLIMMERDRIFT_LOG" || fail "no '$line'"
done
"${DESKTOP[@]}" windows | grep -q "^focus glimmerdrift.desktop [0-9x]* Glimmerdrift$" ||
  fail "the saver has no focus: $("${DESKTOP[@]}" windows)"
sleep 4
shot saver
# The model in the middle of each monitor; the unscaled one covered whole.
read -r x y n < <(coloured "$WORK/saver.png" 1920x1080+0+0)
[ "$n" -gt 2000 ] && [ $((x - 960)) -ge -250 ] && [ $((x - 960)) -le 250 ] ||
  fail "no model in the middle of the scale-2 monitor ($n pixels at $x,$y)"
read -r x y n < <(coloured "$WORK/saver.png" 800x600+1920+0)
[ "$n" -gt 500 ] && [ $((x - 400)) -ge -120 ] && [ $((x - 400)) -le 120 ] &&
  [ $((y - 300)) -ge -120 ] && [ $((y - 300)) -le 120 ] ||
  fail "no model in the middle of the unscaled monitor ($n pixels at $x,$y)"

# --- A key ends it, and the dialog has the focus again ---------------------------------
"${DESKTOP[@]}" key 0x61 || fail "no key could be typed"
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE"
sleep 0.5
"${DESKTOP[@]}" windows | grep -q "^focus glimmerdrift.desktop [0-9x]* Glimmerdrift settings$" ||
  fail "no focus after the saver: $("${DESKTOP[@]}" windows)"
kill "$DIALOG"
echo "PASS"
