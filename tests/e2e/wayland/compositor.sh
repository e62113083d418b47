# Helpers for the Wayland tests (sourced after lib.sh): sway or weston headless without a
# GPU, run by a user made for the test (sway refuses root) with a private XDG_RUNTIME_DIR,
# and the saver run as that user. The test's files live under $WORK, which the user may read; the
# log, the settings and the screenshots are the user's. Needs root to make the user; CTest
# counts exit 77 as skipped.
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: makes a user to run sway (which refuses root); run as root"
  exit 77
fi
for tool in "${WL_TOOLS[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

WL_INPUT_TOOL=$(dirname "$PROGRAM")/glimmerdrift_wl_input

WL_USER=
wl_cleanup() {
  if [ -n "$WL_USER" ]; then
    # The user was made for this test: every process it has, the test started.
    for pid in $(pgrep -u "$WL_USER" || true); do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    # Another test's useradd or userdel may hold the lock on the user files a moment.
    for _ in $(seq 20); do
      userdel -r "$WL_USER" >/dev/null 2>&1 && break
      id "$WL_USER" >/dev/null 2>&1 || break
      sleep 0.2
    done
  fi
  cleanup
}
trap wl_cleanup EXIT
# A user of this test's own, as tests run at the same time each end every process of theirs.
for _ in $(seq 20); do
  name=gdwl$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
  if ! id "$name" >/dev/null 2>&1 && useradd -m "$name" 2>/dev/null; then
    WL_USER=$name
    break
  fi
  sleep 0.2  # another useradd may hold the lock on the user files
done
[ -n "$WL_USER" ] || fail "no user could be made for the compositor"
chmod 755 "$WORK"
# The user must reach the program: a build under a private home (/root, or any home on
# Debian 12) is copied out, with the input tool beside it.
if ! runuser -u "$WL_USER" -- test -x "$PROGRAM"; then
  mkdir -p "$WORK/bin"
  cp "$PROGRAM" "$WORK/bin/"
  [ ! -f "$WL_INPUT_TOOL" ] || cp "$WL_INPUT_TOOL" "$WORK/bin/"
  PROGRAM=$WORK/bin/$(basename "$PROGRAM")
  WL_INPUT_TOOL=$WORK/bin/glimmerdrift_wl_input
fi
WL_HOME=$WORK/home
mkdir -p "$WL_HOME" "$WORK/shots" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
: >"$GLIMMERDRIFT_LOG"
chown "$WL_USER:" "$WL_HOME" "$WORK/shots" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$GLIMMERDRIFT_LOG"
WL_SWAYS=()  # runtime folders of the compositors started, the first the outermost

# Runs a command as the user against the compositor whose runtime folder is $WL_RUN.
as_user() {
  runuser -u "$WL_USER" -- env -i HOME="$WL_HOME" USER="$WL_USER" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$WL_RUN" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$WL_RUN/ipc.sock" \
    GLIMMERDRIFT_LOG="$GLIMMERDRIFT_LOG" GLIMMERDRIFT_NO_DIALOGS=1 \
    XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
    GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_MOLECULE=caffeine GLIMMERDRIFT_LOOK=15 \
    ${WL_ENV[@]+"${WL_ENV[@]}"} "$@"
}
WL_ENV=()

# Starts sway with the config text $1 and $2 headless outputs (or, with $3 = nested, as a
# client of the compositor started last, its outputs windows there); sets WL_RUN.
start_sway() {
  local config=$WORK/sway-${#WL_SWAYS[@]}.conf parent=${WL_RUN:-}
  printf '%s\n' "$1" >"$config"
  chmod 644 "$config"
  WL_RUN=$WORK/run-${#WL_SWAYS[@]}
  mkdir -p "$WL_RUN"
  chown "$WL_USER:" "$WL_RUN"
  chmod 700 "$WL_RUN"
  local backend=(WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$2")
  [ "${3:-}" = nested ] && backend=(WLR_BACKENDS=wayland WLR_WL_OUTPUTS="$2"
    WAYLAND_DISPLAY="$parent/wayland-1")
  runuser -u "$WL_USER" -- env -i HOME="$WL_HOME" USER="$WL_USER" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$WL_RUN" SWAYSOCK="$WL_RUN/ipc.sock" WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${backend[@]}" sway -c "$config" >"$WORK/sway-${#WL_SWAYS[@]}.log" 2>&1 &
  PIDS+=($!)
  WL_SWAYS+=("$WL_RUN")
  for _ in $(seq 100); do
    [ -S "$WL_RUN/wayland-1" ] && as_user swaymsg -t get_version >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "sway did not start: $(tail -5 "$WORK/sway-$((${#WL_SWAYS[@]} - 1)).log")"
}

# Starts weston headless with one output of size $1 (WxH); sets WL_RUN. Its screenshooter
# (weston-screenshooter) is on.
start_weston() {
  WL_RUN=$WORK/run-weston
  mkdir -p "$WL_RUN"
  chown "$WL_USER:" "$WL_RUN"
  chmod 700 "$WL_RUN"
  runuser -u "$WL_USER" -- env -i HOME="$WL_HOME" USER="$WL_USER" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$WL_RUN" weston --backend=headless-backend.so --use-pixman \
    --width="${1%x*}" --height="${1#*x}" --socket=wayland-1 --idle-time=0 --debug \
    >"$WORK/weston.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do
    [ -S "$WL_RUN/wayland-1" ] && as_user weston-info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "weston did not start: $(tail -5 "$WORK/weston.log")"
}

# The user's keyboard or pointer (start_input keyboard|pointer), on the compositor of
# $WL_RUN: a device that stays until stop_input, so a saver started meanwhile has it on its
# seat from its start; one that came just for a key could come and go before the saver
# bound it. `input COMMAND` types on the keyboard or moves the pointer (the commands of
# tests/tools/wl_input.c).
declare -A WL_INPUT_FD WL_INPUT_PID
start_input() {
  local fifo=$WORK/input-$1 fd
  [ -x "$WL_INPUT_TOOL" ] || fail "no glimmerdrift_wl_input beside the program (cmake --build)"
  rm -f "$fifo"
  mkfifo -m 600 "$fifo"
  as_user "$WL_INPUT_TOOL" "$1" <"$fifo" >"$fifo.out" 2>&1 &
  WL_INPUT_PID[$1]=$!
  PIDS+=($!)
  exec {fd}>"$fifo"
  WL_INPUT_FD[$1]=$fd
  for _ in $(seq 100); do
    grep -q "^ready$" "$fifo.out" && return 0
    still_running "${WL_INPUT_PID[$1]}" || break
    sleep 0.1
  done
  fail "no virtual $1: $(cat "$fifo.out")"
}
input() {
  local device=keyboard
  case $1 in move | click | wheel) device=pointer ;; esac
  printf '%s\n' "$*" >&"${WL_INPUT_FD[$device]}"
}
stop_input() {
  local fd=${WL_INPUT_FD[$1]}
  # Background processes started since hold the pipe open too: no end of input yet.
  echo end >&"$fd"
  exec {fd}>&-
  wait_exit "${WL_INPUT_PID[$1]}" 10
  [ "$EXIT_CODE" = 0 ] || fail "the virtual $1 ended with $EXIT_CODE: $(cat "$WORK/input-$1.out")"
}

# As start_saver, as the user on the compositor of $WL_RUN.
start_wl_saver() {
  as_user "$PROGRAM" "$@" >>"$WORK/out" 2>&1 &
  SAVER=$!
  PIDS+=($SAVER)
}

count_log() {
  grep -c -- "$1" "$GLIMMERDRIFT_LOG" || true
}


# A screenshot of output $1 into $WORK/shots/$2.png.
shoot() {
  as_user grim -o "$1" "$WORK/shots/$2.png" || fail "grim could not take output $1"
  [ -z "${GD_SHOTS:-}" ] || cp "$WORK/shots/$2.png" "$GD_SHOTS/wayland-$2.png"
}

# "count x y" of the saturated (coloured, not grey or black) pixels of picture $1 inside
# the crop $2: the model is coloured, the help text grey.
coloured_centre() {
  convert "$1" -crop "$2" +repage -colorspace HSL -channel G -separate -threshold 40% txt:- |
    awk -F'[,: ]+' '/#FFFFFF|white/ {n++; sx += $1; sy += $2}
      END {if (n) printf "%d %d %d\n", n, sx / n, sy / n; else print "0 0 0"}'
}

# Fails unless picture $1 has the coloured model near ($3, $4) of crop $2, within $5.
check_model_at() {
  local n cx cy
  read -r n cx cy < <(coloured_centre "$1" "$2")
  [ "$n" -gt 300 ] || fail "no model drawn in $(basename "$1") ($n coloured pixels)"
  [ $((cx - $3)) -ge -"$5" ] && [ $((cx - $3)) -le "$5" ] && [ $((cy - $4)) -ge -"$5" ] &&
    [ $((cy - $4)) -le "$5" ] || fail "the model in $(basename "$1") is not in the middle ($cx,$cy)"
}

# In picture $1's crop $2, the neighbouring pixel pairs along rows that differ, as "even
# odd": pairs from an even column, and from an odd one. A picture drawn at half the pixels
# and stretched twice over has no difference inside its pairs: even stays 0.
pair_differences() {
  convert "$1" -crop "$2" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 { match($0, /#[0-9A-Fa-f]+/); c = substr($0, RSTART, RLENGTH)
        if ($1 > 0 && $2 == y && c != last) d[($1 - 1) % 2]++
        last = c; y = $2 }
      END { printf "%d %d\n", d[0], d[1] }'
}
