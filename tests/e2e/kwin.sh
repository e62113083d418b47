#!/usr/bin/env bash
# The saver on KDE's compositor: Debian's KWin on its virtual backend (a copy of the
# binary: the installed one carries a file capability that cannot be used here). Two
# unscaled outputs get an overlay-layer surface each and a key (KWin's fake input) ends the
# saver; at scale 1.5 and 2 the overlays follow the scale and every buffer covers the
# output's pixels, shown at its size in the layout. Skips only where KWin cannot start.
if [ -z "${GD_KWIN_BUS:-}" ]; then
  exec env GD_KWIN_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
unset DISPLAY WAYLAND_DISPLAY
chmod 700 "$XDG_RUNTIME_DIR"
export HOME=$WORK/home KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
mkdir -p "$HOME"
export GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_MOLECULE=caffeine GLIMMERDRIFT_LOOK=15
cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
KWIN=
# Starts KWin with $1 outputs of 640x400 layout units at scale $2.
start_kwin() {
  [ -z "$KWIN" ] || { kill "$KWIN"; wait "$KWIN" 2>/dev/null || true; }
  SOCKET=gd-kwin-$$-$2
  "$WORK/kwin_wayland" --virtual --width 640 --height 400 --output-count "$1" --scale "$2" \
    --socket "$SOCKET" >"$WORK/kwin.log" 2>&1 &
  KWIN=$!
  PIDS+=($KWIN)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break; sleep 0.1; done
  if [ ! -S "$XDG_RUNTIME_DIR/$SOCKET" ]; then
    echo "SKIP: KWin did not start: $(tail -3 "$WORK/kwin.log")"
    exit 77
  fi
  export WAYLAND_DISPLAY=$SOCKET
  : >"$GLIMMERDRIFT_LOG"
}
INPUT=$(dirname "$PROGRAM")/glimmerdrift_kwin_input
[ -x "$INPUT" ] || fail "no glimmerdrift_kwin_input beside the program"
# Every buffer the saver gave its surface is $1 (the first one too: none at a size the
# compositor did not ask for).
buffers_are() {
  local told
  told=$(grep "^wayland: buffer " "$GLIMMERDRIFT_LOG" | sort -u)
  [ "$told" = "wayland: buffer $1 on Virtual-0" ] || fail "buffers not '$1': $told"
}

# --- Two outputs: a layer surface on each; a key ends it --------------------------------
start_kwin 2 1
start_saver /s
wait_count "^first-frame:" 2 40
for output in Virtual-0 Virtual-1; do
  grep -q "^wayland: layer surface on $output$" "$GLIMMERDRIFT_LOG" || fail "no layer surface on $output"
done
grep -q "^window: shown 640x400+0+0$" "$GLIMMERDRIFT_LOG" || fail "Virtual-0 not covered"
grep -q "^window: shown 640x400+640+0$" "$GLIMMERDRIFT_LOG" || fail "Virtual-1 not covered"
"$INPUT" key 30 || fail "no key could be typed"
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE"
grep -q "^key: 65 " "$GLIMMERDRIFT_LOG" || fail "the key did not reach the saver"

# --- Scale 1.5: fractional, through the viewport at the output's size in the layout -----
start_kwin 1 1.5
start_saver /s
wait_count "^first-frame:" 1 40
sleep 1
grep -q "^overlay: scale .* at 144 dpi monitor 0$" "$GLIMMERDRIFT_LOG" || fail "not at 144 dpi"
buffers_are "960x600, viewport 640x400"
kill -TERM "$SAVER"
wait_exit "$SAVER" 10

# --- Scale 2: the overlays too ---------------------------------------------------------
start_kwin 1 2
start_saver /s
wait_count "^first-frame:" 1 40
sleep 1
grep -q "^overlay: scale 2 at 192 dpi monitor 0$" "$GLIMMERDRIFT_LOG" || fail "overlays not at scale 2"
buffers_are "1280x800, viewport 640x400"
kill -TERM "$SAVER"
wait_exit "$SAVER" 10
echo "PASS"
