#!/usr/bin/env bash
# The recorder: --record into a WebP, a PNG and a folder without any display; the same seed
# giving the same clip; --quality reaching the encoder; the GLX fallback drawing the same
# pixels as EGL; clear errors for bad options and unwritable places; Ctrl+C leaving nothing
# behind; a progress line only on a terminal.
source "$(dirname "$0")/lib.sh"
cd "$WORK"
unset DISPLAY
SMALL=(--size 320x180 --seed 42 -molecules caffeine)

record() {  # args...: runs the recorder, output in $WORK/out, status in $EXIT_CODE
  set +e
  "$PROGRAM" --record "$@" >"$WORK/out" 2>&1
  EXIT_CODE=$?
  set -e
}

leftovers() {  # the temporary files and folders a recording may make in $1
  find "$1" -maxdepth 1 -name '.*.part' | wc -l
}

# --- A WebP: the frames, their size and their timing ------------------------------------
record clip.webp --seconds 1 --fps 10 "${SMALL[@]}"
[ "$EXIT_CODE" = 0 ] || fail "recording clip.webp ended with $EXIT_CODE: $(cat out)"
grep -q "EGL surfaceless" out || fail "no display, yet not drawn through EGL: $(cat out)"
webpmux -info clip.webp >info || fail "webpmux cannot read clip.webp"
grep -q "Canvas size: 320 x 180" info || fail "clip.webp is not 320 x 180: $(cat info)"
grep -q "Loop Count : 0" info || fail "clip.webp does not loop: $(cat info)"
# The encoder folds a frame equal to the one before into that one's time, so the frames
# are counted by their durations: 10 frames of 100 ms.
read -r shown slots total < <(awk '/^ *[0-9]+:/ {n++; t += $7; s += int($7 / 100 + 0.5)}
  END {print n, s, t}' info)
[ "$total" = 1000 ] || fail "clip.webp lasts $total ms, not 1000: $(cat info)"
[ "$slots" = 10 ] || fail "clip.webp holds $slots frame times, not 10: $(cat info)"
[ "$shown" -ge 5 ] || fail "clip.webp has only $shown distinct frames: it hardly moves"

# --- The same seed, the same clip; another seed, another ---------------------------------
record again.webp --seconds 1 --fps 10 "${SMALL[@]}"
cmp -s clip.webp again.webp || fail "the same seed gave two different clips"
record other.webp --seconds 1 --fps 10 --size 320x180 --seed 43 -molecules caffeine
! cmp -s clip.webp other.webp || fail "seeds 42 and 43 gave the same clip"
# --quality reaches the encoder: at 10 the same frames take far fewer bytes than at 100.
record q10.webp --seconds 0.3 --fps 10 --quality 10 "${SMALL[@]}"
record q100.webp --seconds 0.3 --fps 10 --quality 100 "${SMALL[@]}"
low=$(stat -c %s q10.webp) high=$(stat -c %s q100.webp)
[ $((2 * low)) -lt "$high" ] || fail "--quality 10 gave $low bytes and --quality 100 $high"

# --- A PNG is the last frame of the folder of PNGs ---------------------------------------
record last.png --seconds 2 --fps 5 "${SMALL[@]}"
[ "$EXIT_CODE" = 0 ] || fail "recording last.png ended with $EXIT_CODE: $(cat out)"
[ "$(identify -format '%m %wx%h' last.png)" = "PNG 320x180" ] || fail "last.png is not a 320x180 PNG"
mkdir frames && echo mine >frames/keep.txt
record frames/ --seconds 2 --fps 5 "${SMALL[@]}"
[ "$EXIT_CODE" = 0 ] || fail "recording frames/ ended with $EXIT_CODE: $(cat out)"
[ "$(ls frames | tr '\n' ' ')" = "frame-00001.png frame-00002.png frame-00003.png \
frame-00004.png frame-00005.png frame-00006.png frame-00007.png frame-00008.png \
frame-00009.png frame-00010.png keep.txt " ] || fail "frames/ holds: $(ls frames)"
[ "$(compare -metric AE last.png frames/frame-00010.png /dev/null 2>&1)" = 0 ] ||
  fail "last.png is not the last frame of the same recording"
! compare -metric AE frames/frame-00001.png frames/frame-00010.png /dev/null 2>/dev/null ||
  fail "the first and the last frame are the same"
# The clock moves exactly 1/fps a frame, in the saver's own steps: the frame at 2 s is the
# same at 5 frames a second as at 20 (and at 2, whose frames are longer than a step).
for fps in 2 20; do
  record "at-$fps.png" --seconds 2 --fps "$fps" "${SMALL[@]}"
  [ "$(compare -metric AE last.png "at-$fps.png" /dev/null 2>&1)" = 0 ] ||
    fail "the frame at 2 s at $fps frames a second differs from the one at 5"
done
record new-folder --seconds 0.2 --fps 10 "${SMALL[@]}"
[ "$(ls new-folder | wc -l)" = 2 ] || fail "a name without extension is not a folder of PNGs"
# A shorter clip over frames/: its ten frames become three, keep.txt stays.
record frames/ --seconds 0.3 --fps 10 "${SMALL[@]}"
[ "$EXIT_CODE" = 0 ] || fail "recording over frames/ ended with $EXIT_CODE: $(cat out)"
[ "$(ls frames | tr '\n' ' ')" = "frame-00001.png frame-00002.png frame-00003.png keep.txt " ] ||
  fail "over an older clip frames/ holds: $(ls frames)"
# A folder named like frame 2 in the way: an error, and the folder as it was.
rm frames/frame-00002.png && mkdir frames/frame-00002.png
cp frames/frame-00001.png first-before.png
record frames/ --seconds 0.5 --fps 10 --size 320x180 --seed 7 -molecules caffeine
[ "$EXIT_CODE" = 1 ] && grep -q 'frame-00002.png.*the folder is as it was' out ||
  fail "a folder in the way of frame 2: status $EXIT_CODE, $(cat out)"
[ "$(ls frames | tr '\n' ' ')" = "frame-00001.png frame-00002.png frame-00003.png keep.txt " ] &&
  cmp -s first-before.png frames/frame-00001.png || fail "the clash changed frames/: $(ls frames)"
[ "$(leftovers .)" = 0 ] || fail "the clash left $(ls -A) behind"

# --- Without EGL, a hidden X window draws the same pixels --------------------------------
start_display
__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent record glx.png --seconds 2 --fps 5 "${SMALL[@]}"
[ "$EXIT_CODE" = 0 ] || fail "recording through GLX ended with $EXIT_CODE: $(cat out)"
grep -q "GLX, an unmapped window" out || fail "not drawn through GLX: $(cat out)"
[ "$(compare -metric AE last.png glx.png /dev/null 2>&1)" = 0 ] ||
  fail "GLX and EGL drew different pictures"
unset DISPLAY
__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent record none.png --seconds 1 "${SMALL[@]}"
[ "$EXIT_CODE" = 3 ] && grep -q "no OpenGL context without a window" out ||
  fail "without EGL and X: status $EXIT_CODE, $(cat out)"
[ ! -e none.png ] && [ "$(leftovers .)" = 0 ] || fail "a recording without OpenGL left $(ls -A)"

# --- Errors: a status, a message that says what is wrong, and nothing written ------------
mkdir errors && touch errors/a-file
# args | status | part of the message
while IFS='|' read -r args status said; do
  # shellcheck disable=SC2086  # the arguments are words
  (cd errors && set +e && "$PROGRAM" $args >../out 2>&1; echo $? >../status)
  [ "$(cat status)" = "$status" ] || fail "'$args' ended with $(cat status), not $status: $(cat out)"
  grep -qF -- "$said" out || fail "'$args' did not say \"$said\": $(cat out)"
  [ "$(ls -A errors)" = a-file ] || fail "'$args' left files: $(ls -A errors)"
done <<'EOF'
--record clip.gif|2|a recording is written as name.webp (an animated WebP), name.png
--record clip.mp4 --seconds 1|2|name/ (numbered PNGs in a folder)
--record a.png --size 10x10|2|--size: needs a size such as 1280x720
--record a.png --size 1280|2|--size: needs a size
--record a.png --size 4097x100|2|each side from 16 to 4096
--record a.png --size 8192x8192|2|each side from 16 to 4096
--record --seconds 2|2|--record needs a value: <file>, not the option --seconds
--record a.png --fps -5|2|--fps: needs a number of frames per second from 1 to 240
-fps=1|2|a number after -fps is a recording's frame rate
--record /dev/full --seconds 0.1|1|"/dev/full" is a device, not a folder
--record a.png --fps 0|2|--fps: needs a number of frames per second from 1 to 240
--record a.png --seconds 0|2|--seconds: needs a number of seconds above 0
--record a.png --seconds 1e3|2|--seconds: needs a number of seconds
--record a.png --start -1|2|--start
--record a.png /s|2|--record draws without a window: leave out "/s"
--record a.png -root|2|leave out -root
--seconds 5|2|go with --record
--record|2|--record needs a value
--record /proc/a.png --seconds 0.1|1|cannot write into "/proc"
--record no/such/folder/a.webp --seconds 0.1|1|cannot write into "no/such/folder"
--record a-file/a.png --seconds 0.1|1|cannot write into "a-file"
--record a-file/ --seconds 0.1|1|"a-file" is a file, not a folder
EOF
if [ "$(id -u)" != 0 ]; then  # root writes anywhere
  mkdir locked && chmod 555 locked
  record locked/a.webp --seconds 0.1 "${SMALL[@]}"
  [ "$EXIT_CODE" = 1 ] && grep -q 'cannot write into "locked": Permission denied' out ||
    fail "a folder without write permission: status $EXIT_CODE, $(cat out)"
fi

# --- Ctrl+C or SIGTERM mid-recording leaves no file and no temporary one ----------------
for target in long.webp long-frames/; do
  for signal in INT TERM; do
    "$PROGRAM" --record "$target" --seconds 3600 "${SMALL[@]}" >out 2>&1 &
    pid=$!
    PIDS+=($pid)
    for _ in $(seq 200); do [ "$(leftovers .)" = 1 ] && break; sleep 0.05; done
    [ "$(leftovers .)" = 1 ] || fail "no temporary file while recording $target"
    sleep 0.5  # some frames in
    kill -"$signal" "$pid"
    wait_exit "$pid" 5
    [ "$EXIT_CODE" = 130 ] || fail "SIG$signal: status $EXIT_CODE, not 130: $(cat out)"
    grep -q "stopped; nothing was written" out || fail "SIG$signal: $(cat out)"
    [ ! -e "${target%/}" ] && [ "$(leftovers .)" = 0 ] ||
      fail "SIG$signal left $(ls -A) behind"
  done
done

# --- A progress line on a terminal, none elsewhere ---------------------------------------
record quiet.png --seconds 0.5 "${SMALL[@]}"
! grep -q "frame 15 of 15" out || fail "a progress line went to a file: $(cat out)"
grep -q "^wrote quiet.png: 15 frames of 320x180, 30 fps, saver time 0 to 0.5 s, seed 42" out ||
  fail "no summary line: $(cat out)"
script -qec "'$PROGRAM' --record tty.png --seconds 0.5 ${SMALL[*]}" /dev/null >out 2>&1
grep -q "frame 15 of 15, [0-9.]* s, about 0 s left" out || fail "no progress line on a terminal: $(cat out)"

echo "record: ok"
