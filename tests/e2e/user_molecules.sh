#!/usr/bin/env bash
# The user's own molecules in a full-screen run: a folder with two good files and one bad
# one; with every built-in molecule but caffeine left out, Delete goes round caffeine and
# the two user molecules, the bad file is reported once, and no error box opens. Then a
# generated 100,000-atom structure is read, bonded, built and drawn.
source "$(dirname "$0")/lib.sh" "$1"
TOOLS=$(realpath "$(dirname "$0")/../../tools")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures/molecules")
start_display 1024x768x24
xdotool mousemove 1000 700

# Only caffeine (index 1) of the built-in molecules takes part.
mkdir -p "$XDG_CONFIG_HOME/glimmerdrift/Software"
flags=$(printf '00,01'; for _ in $(seq 26); do printf ',00'; done)
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\n"ArrayIsShowRes"=hex:%s\n' \
  "$flags" >"$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg"

FOLDER="$WORK/my molecules"
mkdir -p "$FOLDER/deeper"
cp "$FIXTURES/formaldehyde_v3000.mol" "$FOLDER/"
gzip -c "$FIXTURES/water_methane.cif" >"$FOLDER/deeper/no-extension"
printf 'ATOM      1  N   GLY A   1      -1.1x5   0.338   0.000\n' >"$FOLDER/broken.pdb"

start_saver -molecule-files "$FOLDER" /s
wait_log "^molecule:" 30
# Each press picks one of the other molecules at random: after twenty, one left out every
# time is a chance of about 1 in 100,000.
for _ in $(seq 20); do
  xdotool key Delete
  sleep 0.4
done
wait_log "^molecule: WATER AND METHANE, TWO MODELS " 10
wait_log "^molecule: FORMALDEHYDE V3000 " 10
wait_log "^molecule: caffeine " 10
[ "$(grep -c "broken.pdb" "$GLIMMERDRIFT_LOG")" = 1 ] || fail "the bad file is not reported exactly once"
grep -q "molecule file skipped: .*broken.pdb: line 1: '-1.1x5' is not a coordinate" "$GLIMMERDRIFT_LOG" ||
  fail "the bad file's report lacks its place or reason"
[ "$(grep -c "broken.pdb" "$WORK/out")" = 1 ] || fail "stderr does not report the bad file once"
! grep -q "^error:" "$GLIMMERDRIFT_LOG" || fail "an error was shown"
still_running "$SAVER" || fail "the saver ended"
xdotool mousemove 10 10
wait_exit "$SAVER" 10

# A large structure: every atom of the generated bundle read and bonded within a second.
rm -rf "$FOLDER" && mkdir -p "$FOLDER"
python3 "$TOOLS/make_structure.py" --atoms 100000 --format pdb --gzip "$FOLDER/bundle.pdb.gz"
: >"$GLIMMERDRIFT_LOG"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\n"ArrayIsShowRes"=hex:%s\n' \
  "$(printf '00'; for _ in $(seq 27); do printf ',00'; done)" >"$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg"
start_saver -molecule-files "$FOLDER" /s
wait_log "^molecule: HELIX BUNDLE OF 100000 ATOMS (100000 atoms, 99000 bonds)" 60
wait_log "^first-frame:" 30
# Processor time: a loaded machine makes the wall time longer, not the work.
read_s=$(sed -n 's/^molecule-file: read .* (cpu \([0-9.]*\) s)$/\1/p' "$GLIMMERDRIFT_LOG")
build_s=$(sed -n 's/^molecule: HELIX .* (cpu \([0-9.]*\) s)\( monitor [0-9]*\)\{0,1\}$/\1/p' "$GLIMMERDRIFT_LOG")
echo "100,000 atoms: read and bonded in $read_s s, built in $build_s s of processor time"
awk -v r="$read_s" -v b="$build_s" 'BEGIN { exit !(r < 1 && b < 1) }' ||
  fail "reading ($read_s s) or building ($build_s s) took a second or more"
# The bundle grows in the middle of the screen (slowly when frames are slow): lit pixels.
lit=0
for _ in $(seq 20); do
  sleep 2
  import -window root "$WORK/large.png"
  lit=$(convert "$WORK/large.png" -crop 300x300+362+234 -fx '(r+g+b>0.3) ? 1 : 0' \
    -format '%[fx:mean]' info:)
  awk -v f="$lit" 'BEGIN { exit !(f > 0.05) }' && break
done
awk -v f="$lit" 'BEGIN { exit !(f > 0.05) }' || fail "the large structure does not show ($lit lit)"
still_running "$SAVER" || fail "the saver ended"
xdotool mousemove 20 20
wait_exit "$SAVER" 20
