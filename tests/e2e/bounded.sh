#!/usr/bin/env bash
# What lies in the user's molecule folder never holds the saver up: the first frame comes
# as soon with a folder of large structures (and a FIFO among them) as with an empty one,
# a FIFO in place of the settings file blocks nothing; the largest structures the limits
# admit (a million atoms, and a million at one point) show within seconds and keep
# drawing frames; SIGTERM ends the saver within half a second while a huge file is read, a
# large model is built or drawn, and so does a key, the X screen saver left as it was.
source "$(dirname "$0")/lib.sh" "$1"
TOOLS=$(realpath "$(dirname "$0")/../../tools")
start_display 1024x768x24
xdotool mousemove 1000 700
xset s 600

# Seconds since the time $1 (date +%s.%N).
seconds_since() { awk -v then="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f\n", now - then }'; }

# Seconds from start to the first frame (the best of two runs).
first_frame_seconds() {
  local best=
  for _ in 1 2; do
    : >"$GLIMMERDRIFT_LOG"
    local t0
    t0=$(date +%s.%N)
    start_saver "$@" /s
    wait_log "^first-frame:" 60
    local t
    t=$(seconds_since "$t0")
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 10
    if [ -z "$best" ] || awk -v t="$t" -v best="$best" 'BEGIN { exit !(t < best) }'; then best=$t; fi
  done
  echo "$best"
}

EMPTY="$WORK/empty" LARGE="$WORK/large"
mkdir -p "$EMPTY" "$LARGE"
# Links are followed only inside the folder: the one file lies there too.
python3 "$TOOLS/make_structure.py" --atoms 100000 --format pdb "$LARGE/protein_0.pdb"
for i in $(seq 199); do ln -s protein_0.pdb "$LARGE/protein_$i.pdb"; done
mkfifo "$LARGE/a_fifo.pdb"

empty_s=$(first_frame_seconds -molecule-files "$EMPTY")
large_s=$(first_frame_seconds -molecule-files "$LARGE")
echo "first frame: empty folder $empty_s s, 200 files of 100,000 atoms and a FIFO $large_s s"
awk -v e="$empty_s" -v l="$large_s" 'BEGIN { exit !(l < 2 * e + 0.5) }' ||
  fail "the first frame waited for the folder ($large_s s against $empty_s s)"

# A FIFO as the settings file: reported, never waited on.
SETTINGS="$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg"
mkdir -p "$(dirname "$SETTINGS")"
rm -f "$SETTINGS"
mkfifo "$SETTINGS"
: >"$GLIMMERDRIFT_LOG"
start_saver -molecule-files "$EMPTY" /s
wait_log "^first-frame:" 30
[ "$(saver_timeout)" = 600 ] || fail "the X screen saver was switched off while shown"
kill -TERM "$SAVER"
wait_exit "$SAVER" 2
rm -f "$SETTINGS"

# Only the user's molecules take part, so the huge one is read and built first.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\n"ArrayIsShowRes"=hex:%s\n' \
  "$(printf '00'; for _ in $(seq 27); do printf ',00'; done)" >"$SETTINGS"
# SIGTERM at the moment $1 appears in the log: the saver must be gone within a second.
term_at() {
  : >"$GLIMMERDRIFT_LOG"
  start_saver -molecule-files "$2" /s
  wait_log "$1" 120
  local t0
  t0=$(date +%s.%N)
  kill -TERM "$SAVER"
  wait_exit "$SAVER" 5
  local t
  t=$(seconds_since "$t0")
  echo "SIGTERM at '$1': gone after $t s, code $EXIT_CODE"
  awk -v t="$t" 'BEGIN { exit !(t < 0.5) }' || fail "the saver took $t s to end after SIGTERM at '$1'"
  [ "$(saver_timeout)" = 600 ] || fail "the X screen saver changed after SIGTERM at '$1'"
}
HUGE="$WORK/huge"
mkdir -p "$HUGE"
python3 "$TOOLS/make_structure.py" --atoms 1000000 --format xyz "$HUGE/huge.xyz"
term_at "^user-molecules:" "$HUGE"                # while the huge file is read
term_at "^molecule-file: read HELIX" "$LARGE"     # while its model is built, a slice a frame
term_at "^model-shown:" "$HUGE"                  # while it is drawn

# The model of a million atoms shows within seconds and frames keep coming; a frame counter
# preloaded counts them (tests/bench/swap_count.c).
SWAPS=$(dirname "$PROGRAM")/libgd_swap_count.so
[ -e "$SWAPS" ] || fail "no frame counter at $SWAPS (the gd_swap_count target)"
frames_counted() { od -An -t u8 -N 8 "$WORK/swaps" | tr -d ' '; }
POINT="$WORK/point"
mkdir -p "$POINT"
python3 "$TOOLS/make_structure.py" --atoms 1000000 --shape point --format xyz "$POINT/point.xyz"
for folder in "$HUGE" "$POINT"; do
  : >"$GLIMMERDRIFT_LOG"
  head -c 24 /dev/zero >"$WORK/swaps"
  t0=$(date +%s.%N)
  GD_SWAP_COUNTER=$WORK/swaps LD_PRELOAD=$SWAPS start_saver -molecule-files "$folder" /s
  wait_log "^model-shown:" 60
  shown=$(seconds_since "$t0")
  f0=$(frames_counted)
  sleep 3
  fps=$(awk -v a="$f0" -v b="$(frames_counted)" 'BEGIN { printf "%.1f", (b - a) / 3 }')
  echo "$(basename "$folder"): the model of a million atoms shown after $shown s, then $fps frames a second"
  awk -v t="$shown" 'BEGIN { exit !(t < 20) }' || fail "the model of $folder took $shown s to show"
  awk -v f="$fps" 'BEGIN { exit !(f >= 4) }' || fail "only $fps frames a second with the model of $folder"
  if [ "$folder" = "$HUGE" ]; then
    t0=$(date +%s.%N)
    xdotool key q
    wait_exit "$SAVER" 5
    t=$(seconds_since "$t0")
    echo "q once it is drawn: gone after $t s"
    awk -v t="$t" 'BEGIN { exit !(t < 0.5) }' || fail "the saver took $t s to end after q"
    [ "$(saver_timeout)" = 600 ] || fail "the X screen saver was not put back after q"
  else
    kill -TERM "$SAVER"
    wait_exit "$SAVER" 5
  fi
done
