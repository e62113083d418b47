#!/usr/bin/env bash
# Same seed, same picture on both systems: the recorder of the .scr under Wine (WGL on a
# hidden window, drawn by the same Mesa) and of the Linux build (EGL, no display) record the
# same 40 seconds of the saver, molecules, looks and a change of molecule included; every
# frame must match but for a few pixels a shade apart (the two C libraries' maths may round
# a last bit differently). Needs the Linux build too: GD_LINUX_PROGRAM, or build/glimmerdrift.
source "$(dirname "$0")/wine_lib.sh" "$1"
LINUX_PROGRAM=${GD_LINUX_PROGRAM:-$REPO/build/glimmerdrift}
if [ ! -x "$LINUX_PROGRAM" ]; then
  echo "SKIP: no Linux build at $LINUX_PROGRAM to compare with (set GD_LINUX_PROGRAM)"
  exit 77
fi
setup_wine

SETTINGS_KEY='HKCU\Software\Glimmerdrift'
FRAMES=40
SIZE=480x270
MOST_PIXELS=130  # of 129,600 in a frame: 0.1 %
FUZZ=3%          # a shade apart: not a difference
OPTIONS=(--seconds "$FRAMES" --fps 1 --size "$SIZE" --seed 20261215
  -molecules caffeine,lsd,heroin,dopamine)

# Both start from the default settings: what other tests stored in this prefix goes for now.
for value in isShowFPS ArrayIsShowRes MeshResolutions MoleculeFolder; do
  remember_value "$SETTINGS_KEY" "$value"
  timeout 60 wine reg delete "$SETTINGS_KEY" /v "$value" /f >/dev/null 2>&1 || true
done

run_saver 300 --record "$(win_path "$WORK")\\windows\\" "${OPTIONS[@]}"
[ "$EXIT_CODE" = 0 ] || fail "the Windows recorder ended with $EXIT_CODE"
grep -q "WGL, a hidden window" "$WORK/out" || fail "the Windows recorder did not draw through WGL"
(
  unset DISPLAY
  export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data GLIMMERDRIFT_LOG=$WORK/linux.log
  "$LINUX_PROGRAM" --record "$WORK/linux/" "${OPTIONS[@]}"
) >>"$WORK/out" 2>&1 || fail "the Linux recorder failed"

same=0 worst=0 worst_frame=
for linux in "$WORK"/linux/frame-*.png; do
  frame=$(basename "$linux")
  [ -f "$WORK/windows/$frame" ] || fail "the Windows recording has no $frame"
  differing=$(compare -metric AE -fuzz "$FUZZ" "$linux" "$WORK/windows/$frame" null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9]+$ ]] || fail "cannot compare $frame: $differing"
  [ "$differing" != 0 ] || same=$((same + 1))
  if [ "$differing" -gt "$worst" ]; then worst=$differing worst_frame=$frame; fi
done
[ "$(ls "$WORK/linux" | wc -l)" = "$FRAMES" ] || fail "the Linux recording has not $FRAMES frames"
echo "wine_record: $same of $FRAMES frames alike; most pixels apart in one frame: $worst $worst_frame"
if [ "$worst" -gt "$MOST_PIXELS" ]; then
  [ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/linux/$worst_frame" "$GD_E2E_SHOTS/linux-$worst_frame"
  [ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/windows/$worst_frame" "$GD_E2E_SHOTS/windows-$worst_frame"
  fail "$worst_frame: $worst pixels differ between the two builds (at most $MOST_PIXELS)"
fi
echo "wine_record: ok"
