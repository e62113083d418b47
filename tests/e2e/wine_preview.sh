#!/usr/bin/env bash
# The preview (/p <hwnd>) under Wine, inside a window of another Wine program (Notepad, its
# handle read from winedbg's window list): fills its host, watches no input, holds no
# single-instance lock, and ends when the host goes away, with the screen-saver flag back.
# Wine does not bring a GL child of another process's window to the X screen, so the
# preview is checked through its log.
source "$(dirname "$0")/wine_lib.sh" "$1"
start_session

# Starts Notepad and sets NOTEPAD_XID, NOTEPAD_PID (its Wine process) and the handles
# (decimal) of its main window and of its edit control.
start_notepad() {
  local old_main old_edit
  old_main=$(window_handles Notepad)
  old_edit=$(window_handles Edit)
  timeout 300 wine notepad >>"$WORK/out" 2>&1 &
  PIDS+=($!)
  NOTEPAD_XID=$(timeout 60 xdotool search --sync --onlyvisible --name 'Notepad$' | head -1) ||
    fail "Notepad shows no window"
  NOTEPAD_PID=$(xdotool getwindowpid "$NOTEPAD_XID")
  PIDS+=("$NOTEPAD_PID")
  NOTEPAD_HWND=$(new_handle Notepad "$old_main")
  NOTEPAD_EDIT=$(new_handle Edit "$old_edit")
}

# The one handle of class $1 that is not among $2, in decimal as Windows passes it.
new_handle() {
  local handles
  handles=$(comm -13 <(sort <<<"$2") <(window_handles "$1" | sort))
  [ "$(wc -w <<<"$handles")" = 1 ] || fail "no single new $1 window: '$handles'"
  echo $((16#$handles))
}

notepad_size() {
  xwininfo -id "$NOTEPAD_XID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

start_preview() {
  : >"$LOG"
  start_saver /p "$1"
  wait_log "^first-frame:" 60
  grep -q "^mode: preview $1$" "$LOG" || fail "/p $1 did not decide preview of $1"
}

# Host: Notepad's own window; ended by the host's process going away.
set_saver_flag 1
start_notepad
start_preview "$NOTEPAD_HWND"
preview=$SAVER
grep -q "^window: shown $(notepad_size)$" "$LOG" ||
  fail "the preview does not fill its host of $(notepad_size)"
grep -q "^saver-flag: read 1$" "$LOG" || fail "the preview did not read the flag as on"
expect_saver_flag 0 "while the preview shows"
shot preview >/dev/null
xdotool mousemove 200 200 key a mousemove 260 240
sleep 1.5
still_running "$preview" || fail "input closed the preview"
! grep -q "^close-check:" "$LOG" || fail "the preview watched input"

# Beside it, a full-screen run starts: the preview holds no single-instance lock.
main_log=$LOG
LOG=$WORK/log-full
: >"$LOG"
GLIMMERDRIFT_LOG=$(win_path "$LOG") start_full_screen /s
grep -q "^saver-flag: read 0$" "$LOG" || fail "the full-screen run did not see the flag off"
close_with_key q
still_running "$preview" || fail "the preview ended with the full-screen run"
expect_saver_flag 0 "while the preview still shows"
LOG=$main_log

kill "$NOTEPAD_PID"
wait_exit "$preview" 20
[ "$EXIT_CODE" = 0 ] || fail "the preview ended with $EXIT_CODE when its host went away"
grep -q "^saver-flag: restored 1$" "$LOG" || fail "the preview did not put the flag back"
expect_saver_flag 1 "after the host went away"

# Host: Notepad's edit control, a child window as the settings page gives; ended by closing
# Notepad (Alt+F4), with the flag off before.
set_saver_flag 0
start_notepad
start_preview "$NOTEPAD_EDIT"
preview=$SAVER
read -r w h < <(sed -n 's/^window: shown \([0-9]*\)x\([0-9]*\)$/\1 \2/p' "$LOG") || true
read -r host_w host_h < <(notepad_size | tr x ' ') || true
[ "${w:-0}" -gt 0 ] && [ "$w" -lt "$host_w" ] && [ "${h:-0}" -gt 0 ] && [ "$h" -lt "$host_h" ] ||
  fail "the preview does not fit the edit control (${w:-?}x${h:-?} in ${host_w}x${host_h})"
xdotool mousemove 200 200 key alt+F4
wait_exit "$preview" 20
[ "$EXIT_CODE" = 0 ] || fail "the preview ended with $EXIT_CODE when its host closed"
grep -q "^saver-flag: restored 0$" "$LOG" || fail "the preview did not put the flag back off"
expect_saver_flag 0 "after the host closed, with the flag off before"
echo "wine preview: ok"
