#!/usr/bin/env bash
# Glimmerdrift as an XScreenSaver hack, without installing anything into the machine:
# `cmake --install` lays the files out where XScreenSaver looks; every argument of the
# option file is one the program accepts and honours; the man page names every option of
# --help; and the settings program's preview (its command line with --window-id added)
# draws inside the preview window only, watching no input.
source "$(dirname "$0")/lib.sh" "$1"
BUILD=$(dirname "$PROGRAM")
REPO=$(cd "$(dirname "$0")/../.." && pwd)

# --- The installed layout --------------------------------------------------------------------
ROOT=$WORK/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
HACK=$ROOT/usr/libexec/xscreensaver/glimmerdrift
XML=$ROOT/usr/share/xscreensaver/config/glimmerdrift.xml
MAN=$ROOT/usr/share/man/man6/glimmerdrift.6.gz
[ -x "$HACK" ] || fail "no hack in libexec/xscreensaver"
[ "$(readlink "$ROOT/usr/bin/glimmerdrift")" = ../libexec/xscreensaver/glimmerdrift ] ||
  fail "bin/glimmerdrift is not a relative link to the hack"
[ -f "$XML" ] || fail "no option file in share/xscreensaver/config"
[ -f "$MAN" ] || fail "no man page in share/man/man6"
[ -f "$ROOT/usr/share/doc/glimmerdrift/copyright" ] || fail "no copyright file"

# --- The man page names every option of --help ------------------------------------------------
"$HACK" --help >"$WORK/help"
zcat "$MAN" >"$WORK/man"
options=$(grep -oE '^  -[a-z-]+' "$WORK/help" | tr -d ' ')
[ "$(echo "$options" | wc -l)" -ge 5 ] || fail "--help lists too few options: $options"
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$WORK/man" || fail "the man page does not name $option"
done

# --- Every argument of the option file, as XScreenSaver's settings would pass it --------------
# One line per argument: the command's own, each boolean's and each string's (with a
# value the program must accept: two molecules) and each file's (a folder of one molecule).
MINE="$WORK/my molecules"
mkdir -p "$MINE"
printf '3\nmy water\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n' >"$MINE/water.xyz"
/usr/bin/python3 - "$XML" "$MINE" >"$WORK/args" <<'PY' || fail "the option file does not parse"
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "glimmerdrift", root.attrib
assert root.get("_label") == "Glimmerdrift"
assert (root.findtext("_description") or "").strip(), "no description"
for element in root.iter():
    for attribute in ("arg", "arg-set", "arg-unset"):
        arg = element.get(attribute)
        if arg:
            value = sys.argv[2] if element.tag == "file" else "caffeine,LSD"
            print(element.tag, arg.replace("%", value))
PY
grep -q '^command --root$' "$WORK/args" || fail "the option file does not run it with --root"
[ "$(wc -l <"$WORK/args")" -ge 3 ] || fail "too few arguments in the option file"
start_display
while read -r kind option value; do
  arg="$option${value:+ $value}"
  : >"$GLIMMERDRIFT_LOG"
  # An option and its value, which may hold spaces (a folder's name).
  start_saver --root "$option" ${value:+"$value"}
  wait_log "^first-frame:" 30
  grep -q "^mode: hosted" "$GLIMMERDRIFT_LOG" || fail "'$arg' did not run as a hack"
  if [ "$kind" != command ] && [ "$kind" != file ]; then
    grep -q "^settings: .*(command line)$" "$GLIMMERDRIFT_LOG" || fail "'$arg' was not honoured"
  fi
  case $arg in
    --fps) grep -q "^settings: fps 1," "$GLIMMERDRIFT_LOG" || fail "--fps shows no counter" ;;
    --molecules*)
      grep -q "^settings: fps ., molecules 2 " "$GLIMMERDRIFT_LOG" || fail "'$arg' chose other molecules"
      wait_log "^molecule: " 20
      grep -qiE "^molecule: (caffeine|lsd)" "$GLIMMERDRIFT_LOG" || fail "'$arg' showed another molecule"
      ;;
    --molecule-files*)
      grep -qF "user-molecules: 1 files from $MINE" "$GLIMMERDRIFT_LOG" || fail "'$arg' found no molecule of its own"
      ;;
  esac
  kill -TERM "$SAVER"
  wait_exit "$SAVER" 10
  [ "$EXIT_CODE" = 0 ] || fail "'$arg' ended with $EXIT_CODE"
done <"$WORK/args"

# A wrong molecule is a clear error, before any window.
set +e
"$HACK" --root --molecules caffeine,tea >"$WORK/bad" 2>&1
code=$?
set -e
[ "$code" = 2 ] || fail "an unknown molecule gave exit code $code"
grep -q '"tea"; the molecules are: 2c_b, caffeine' "$WORK/bad" || fail "no clear error: $(head -1 "$WORK/bad")"

# --- The settings program's preview -----------------------------------------------------------
xmessage -geometry 320x240+40+40 -title gdpreview "preview" &
HOST=$!
PIDS+=($HOST)
HOST_ID=$(xdotool search --sync --name '^gdpreview$' | head -1)
: >"$GLIMMERDRIFT_LOG"
start_saver --root --window-id "$(printf '0x%x' "$HOST_ID")"
wait_log "^first-frame:" 30
grep -q "^window: shown 320x240" "$GLIMMERDRIFT_LOG" || fail "the preview does not fill its window"
xwininfo -id "$HOST_ID" -children | grep -q '320x240+0+0' || fail "no child window in the preview window"
import -window root "$WORK/preview.png"
[ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/preview.png" "$GD_E2E_SHOTS/settings-preview.png"
# Outside the preview window the screen stays as it was: black, nothing grabbed.
outside=$(convert "$WORK/preview.png" -crop 600x300+400+400 -colorspace gray -format '%[fx:maxima]' info:)
awk -v m="$outside" 'BEGIN { exit !(m < 0.05) }' || fail "the preview draws outside its window"
xdotool mousemove 500 500 key a
sleep 1
still_running "$SAVER" || fail "input ended the preview"
# The settings program ends a preview with SIGTERM (hosted.sh tests the window going away).
kill -TERM "$SAVER"
wait_exit "$SAVER" 10
[ "$EXIT_CODE" = 0 ] || fail "the preview ended with $EXIT_CODE on SIGTERM"
kill "$HOST"
wait "$HOST" 2>/dev/null || true
echo "xscreensaver hack: ok"
