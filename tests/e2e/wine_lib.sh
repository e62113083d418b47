# shellcheck shell=bash
# Helpers for the end-to-end tests of the Windows build under Wine. Each wine_*.sh script
# sources this with the path of glimmerdrift.scr as $1, gets a display, a fresh log and a
# Wine session, and fails with a message.
#
# A Wine session (one prefix, one wineserver) keeps its desktop on one X display: a program
# started on another display while the session's desktop lives fails with X errors. So a
# caller that exported WINEPREFIX (tools/wine-env.sh) shares its session and its DISPLAY,
# and the tests put that display's screen-saver setting back; otherwise a test makes its
# own prefix on a private Xvfb and stops that session at the end.
#
# Under Wine the screen-saver-active flag is the X server's own screen saver:
# SPI_GETSCREENSAVEACTIVE answers whether its timeout is non-zero, SPI_SETSCREENSAVEACTIVE
# sets the timeout and writes "ScreenSaveActive" to the registry. So the tests switch it
# with xset and check both the X server and the registry.
#
# GD_E2E_SHOTS=<folder> keeps the screenshots and the last log there.
set -euo pipefail

PROGRAM=$(realpath "$1")
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(mktemp -d /tmp/gd-wine-e2e.XXXXXX)
LOG=$WORK/log
DESKTOP_KEY='HKCU\Control Panel\Desktop'
SAVER_TIMEOUT=600  # the X screen-saver timeout while the flag is on
PIDS=()            # wine processes (through their `timeout`) and host programs
REG_BACKUP=()      # "key|name|type|data" to put back; type "-" when the value was absent
XVFB_PID=
OWN_PREFIX=0
X_SAVER_BACKUP=    # "timeout cycle" of a shared display, put back at the end

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${PIDS[@]}" 2>/dev/null || true
  restore_registry
  # shellcheck disable=SC2086  # two numbers
  [ -z "$X_SAVER_BACKUP" ] || xset s $X_SAVER_BACKUP 2>/dev/null || true
  if [ "$OWN_PREFIX" = 1 ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${GD_E2E_SHOTS:-}" ]; then
    cp "$LOG" "$GD_E2E_SHOTS/$(basename "$0" .sh).log" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- log ---" >&2
  cat "$LOG" >&2 2>/dev/null || true
  echo "--- output ---" >&2
  cat "$WORK/out" >&2 2>/dev/null || true
  exit 1
}

# A private virtual screen. A number another test took at the same moment makes our Xvfb
# end at once, so ours must still be alive when the display answers.
start_display() {
  local n _
  for n in $(seq 170 230); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if xdpyinfo >/dev/null 2>&1; then
        sleep 0.2
        kill -0 "$XVFB_PID" 2>/dev/null && return 0
        break
      fi
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  fail "no virtual display could be started"
}

# The caller's session and display when it exported a prefix, else our own on our own screen.
setup_wine() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    X_SAVER_BACKUP=$(xset q | awk '/timeout:/ { print $2, $4; exit }')
  else
    start_display
    if [ -z "${WINEPREFIX:-}" ]; then
      OWN_PREFIX=1
      source "$REPO/tools/wine-env.sh"
    fi
  fi
  export WINEARCH=${WINEARCH:-win64} WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  : >"$LOG"
  GLIMMERDRIFT_LOG=$(win_path "$LOG")
  [ -n "$GLIMMERDRIFT_LOG" ] || fail "winepath gave no Windows path for $LOG"
  export GLIMMERDRIFT_LOG GLIMMERDRIFT_NO_DIALOGS=1
  read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { sub("x", " ", $2); print $2 }')
  SCREEN=${SCREEN_W}x${SCREEN_H}
}

# The program sees Linux paths only through a drive letter.
win_path() {
  timeout 60 winepath -w "$1" 2>/dev/null | tr -d '\r' || true
}

start_session() {
  setup_wine
  remember_value "$DESKTOP_KEY" ScreenSaveActive
}

# --- registry ---------------------------------------------------------------------------

# "type data" of a registry value, empty when it is absent (`wine reg` prints CR LF).
reg_entry() {
  timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { print $2, $3; exit }' || true
}

reg_data() {
  local entry
  entry=$(reg_entry "$1" "$2")
  echo "${entry#* }"
}

reg_set() {  # key name type data
  local out
  out=$(timeout 60 wine reg add "$1" /v "$2" /t "$3" /d "$4" /f 2>&1) ||
    fail "cannot write $1\\$2 (exit $?): $out"
}

# Keeps a value as it is now, to be put back when the test ends.
remember_value() {
  local entry
  entry=$(reg_entry "$1" "$2")
  REG_BACKUP+=("$1|$2|${entry:--}")
}

restore_registry() {
  local item key name type data
  for item in "${REG_BACKUP[@]}"; do
    IFS='|' read -r key name type <<<"$item"
    data=${type#* }
    type=${type%% *}
    if [ "$type" = - ]; then
      timeout 60 wine reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
    else
      timeout 60 wine reg add "$key" /v "$name" /t "$type" /d "$data" /f >/dev/null 2>&1 || true
    fi
  done
}

# --- the screen-saver flag ----------------------------------------------------------------

x_saver_timeout() {
  xset q | awk '/timeout:/ { print $2; exit }'
}

set_saver_flag() {  # 1 or 0
  if [ "$1" = 1 ]; then xset s "$SAVER_TIMEOUT"; else xset s off; fi
  reg_set "$DESKTOP_KEY" ScreenSaveActive REG_SZ "$1"
}

# The flag as the X server has it and as the registry has it, against $1 (1 or 0).
expect_saver_flag() {
  local want=$1 context=$2 timeout=$SAVER_TIMEOUT stored
  [ "$want" = 1 ] || timeout=0
  [ "$(x_saver_timeout)" = "$timeout" ] ||
    fail "$context: X screen-saver timeout $(x_saver_timeout), expected $timeout"
  stored=$(reg_data "$DESKTOP_KEY" ScreenSaveActive)
  [ "$stored" = "$want" ] || fail "$context: ScreenSaveActive is '$stored', expected $want"
}

# --- the program --------------------------------------------------------------------------

start_saver() {
  timeout 300 wine "$PROGRAM" "$@" >>"$WORK/out" 2>&1 &
  SAVER=$!
  PIDS+=("$SAVER")
}

# Runs the program to its end (at most $1 seconds) and sets EXIT_CODE.
run_saver() {
  local seconds=$1
  shift
  set +e
  timeout "$seconds" wine "$PROGRAM" "$@" >>"$WORK/out" 2>&1
  EXIT_CODE=$?
  set -e
  [ "$EXIT_CODE" != 124 ] || fail "'$*' did not end within $seconds s"
}

# Full screen with the pointer at rest where keys reach the saver (without a window manager
# they go to the window under the pointer); a later move would close it.
start_full_screen() {
  : >"$LOG"
  xdotool mousemove $((SCREEN_W - 24)) 100
  start_saver "$@"
  wait_log "^first-frame:" 60
  grep -q "^window: shown $SCREEN+0+0$" "$LOG" || fail "'$*' does not cover the $SCREEN screen"
}

# Waits up to $2 seconds (default 20) for the log ($3, default the saver's) to hold a line
# matching $1.
wait_log() {
  local deadline=$((SECONDS + ${2:-20})) file=${3:-$LOG}
  until grep -q -- "$1" "$file" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "no log line matching '$1' in $file"
    sleep 0.05
  done
}

log_count() {
  grep -c -- "$1" "${2:-$LOG}" 2>/dev/null || true
}

# Waits up to $2 seconds for the log to hold more than $3 lines matching $1.
wait_log_count() {
  local deadline=$((SECONDS + $2))
  until [ "$(log_count "$1")" -gt "$3" ]; do
    [ $SECONDS -lt $deadline ] || fail "no new log line matching '$1'"
    sleep 0.05
  done
}

# Waits up to $2 seconds for process $1 to end and sets EXIT_CODE; fails if it does not.
wait_exit() {
  local deadline=$((SECONDS + ${2:-10}))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "process $1 did not end within ${2:-10} s"
    sleep 0.05
  done
  set +e
  wait "$1"
  EXIT_CODE=$?
  set -e
}

# Sleeps until $SECONDS reaches $1.
sleep_until() {
  local left=$(($1 - SECONDS))
  [ "$left" -le 0 ] || sleep "$left"
}

still_running() {
  kill -0 "$1" 2>/dev/null
}

# Closes the full-screen saver with a letter and checks it ended well.
close_with_key() {
  xdotool key "${1:-q}"
  wait_exit "$SAVER" 20
  [ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE after the key ${1:-q}"
}

# --- Wine windows -------------------------------------------------------------------------

# Handles (hex) of the windows of class $1 in the debugger's list of every window.
window_handles() {
  timeout 60 wine winedbg --command "info wnd" 2>/dev/null | tr -d '\r' |
    awk -v c="$1" '$2 == c { print $1 }' || true
}

# --- screenshots --------------------------------------------------------------------------

shot() {
  import -window root "$WORK/$1.png" || fail "no screenshot"
  [ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/$1.png" "$GD_E2E_SHOTS/"
  echo "$WORK/$1.png"
}

# Number of pixels that differ between two pictures, within geometry $3 (default all).
changed_pixels() {
  local crop=${3:-$SCREEN+0+0}
  compare -metric AE "$1[$crop]" "$2[$crop]" null: 2>&1 >/dev/null | awk '{ print int($1) }' || true
}

# Bounding box (WxH+X+Y) of the pixels that differ between two pictures.
changed_box() {
  convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 0 \
    -format '%@' info: 2>/dev/null || true
}

# Writes to $4 the mask (white) of the pixels within geometry $3 that are dark in $1 and
# light grey in $2: text of the overlays (white, drawn with an opacity) where there was none.
text_mask() {
  convert \( "$1" -crop "$3" +repage -colorspace gray -threshold 8% -negate \) \
    \( "$2" -crop "$3" +repage -colorspace HSL -channel G -separate +channel \
    -threshold 4% -negate \) \
    \( "$2" -crop "$3" +repage -colorspace gray -threshold 40% \) \
    -evaluate-sequence min "$4" || fail "cannot compare $1 and $2"
}

new_text_pixels() {
  text_mask "$1" "$2" "$3" "$WORK/text-mask.png"
  white_pixels "$WORK/text-mask.png"
}

white_pixels() {
  convert "$1" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || true
}

# Mean brightness (0..1) of picture $1 within geometry $3 over the white pixels of mask $2.
brightness_in_mask() {
  local masked share
  masked=$(convert \( "$1" -crop "$3" +repage -colorspace gray \) "$2" -compose multiply \
    -composite -format '%[fx:mean]' info:) || fail "cannot measure $1"
  share=$(convert "$2" -format '%[fx:mean]' info:) || fail "cannot measure $2"
  awk -v m="$masked" -v s="$share" 'BEGIN { printf "%.3f\n", (s > 0 ? m / s : 0) }'
}

# Root-mean-square difference (0..1) of two pictures within geometry $3, both blurred so
# that lines, one pixel wide at any scale, still match where they lie close.
rms_difference() {
  convert "$1" -crop "$3" +repage -blur 0x3 "$WORK/rms-a.png"
  convert "$2" -crop "$3" +repage -blur 0x3 "$WORK/rms-b.png"
  compare -metric RMSE "$WORK/rms-a.png" "$WORK/rms-b.png" null: 2>&1 >/dev/null |
    sed -n 's/.*(\(.*\)).*/\1/p' || true
}

# Makes the saver paint again without its animation going on: an X window over part of it
# that goes away sends it an Expose, which Wine turns into WM_PAINT.
expose_saver() {
  timeout 20 xmessage -geometry 240x120+300+500 -timeout 1 repaint >/dev/null 2>&1 || true
  sleep 1.5
}
