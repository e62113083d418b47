# Helpers for the Wayland tests (sourced after lib.sh): sway or weston headless without a
# GPU, run by a user made for the test (sway refuses root) with a private XDG_RUNTIME_DIR,
# and the saver run as that user. The test's files live under $WORK, which the user may read; the
# log, the settings and the screenshots are the user's. Needs root to make the user; CTest
# counts exit 77 as skipped.
WL_USER=gdwayland
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: makes a user to run sway (which refuses root); run as root"
  exit 77
fi
for tool in "${WL_TOOLS[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

WL_MADE_USER=0
if ! id "$WL_USER" >/dev/null 2>&1; then
  useradd -m "$WL_USER"
  WL_MADE_USER=1
fi
chmod 755 "$WORK"
# The user must reach the program: a build under a private home (/root, or any home on
# Debian 12) is copied out, with the pointer tool beside it.
if ! runuser -u "$WL_USER" -- test -x "$PROGRAM"; then
  mkdir -p "$WORK/bin"
  for tool in "$PROGRAM" "$(dirname "$PROGRAM")/glimmerdrift_wl_pointer"; do
    [ ! -f "$tool" ] || cp "$tool" "$WORK/bin/"
  done
  PROGRAM=$WORK/bin/$(basename "$PROGRAM")
fi
WL_HOME=$WORK/home
mkdir -p "$WL_HOME" "$WORK/shots" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
: >"$GLIMMERDRIFT_LOG"
chown "$WL_USER:" "$WL_HOME" "$WORK/shots" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$GLIMMERDRIFT_LOG"
WL_SWAYS=()  # runtime folders of the compositors started, the first the outermost

wl_cleanup() {
  if [ "$WL_MADE_USER" = 1 ]; then
    # The user was made for this test: every process it has, the test started.
    for pid in $(pgrep -u "$WL_USER" || true); do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    userdel -r "$WL_USER" >/dev/null 2>&1 || true
  fi
  cleanup
}
trap wl_cleanup EXIT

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
