#!/usr/bin/env bash
# The user's own molecules in a full-screen run: a folder with two good files and one bad
# one; with every built-in molecule but caffeine left out, Delete goes round caffeine and
# the two user molecules, the bad file is reported once, and no error box opens. Then a
# generated 100,000-atom structure is read, bonded, built and drawn. Then real SD files of
# many records with no built-in molecule ticked, in the saver and in the recorder; and the
# recorder's picks among a folder's files the same in every run of the same seed.
source "$(dirname "$0")/lib.sh" "$1"
TOOLS=$(realpath "$(dirname "$0")/../../tools")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures/molecules")
REAL=$(realpath "$(dirname "$0")/../fixtures/real")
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
# (In run mode the build's line ends with the monitor it was built for.)
read_s=$(sed -n 's/^molecule-file: read .* (cpu \([0-9.]*\) s)$/\1/p' "$GLIMMERDRIFT_LOG")
build_s=$(sed -n 's/^molecule: HELIX .* (cpu \([0-9.]*\) s)\( monitor [0-9]*\)\?$/\1/p' \
  "$GLIMMERDRIFT_LOG")
echo "100,000 atoms: read and bonded in $read_s s, built in $build_s s of processor time"
[[ $read_s =~ ^[0-9]+\.[0-9]+$ && $build_s =~ ^[0-9]+\.[0-9]+$ ]] ||
  fail "no processor time of the read ('$read_s') or the build ('$build_s') in the log"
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

# --- Real SD files of many records, no built-in molecule ticked (still so from above) ----
rm -rf "$FOLDER" && mkdir -p "$FOLDER"
cp "$REAL/cdk2.sdf" "$REAL/ligs3d.sdf" "$FOLDER/"
: >"$GLIMMERDRIFT_LOG"
start_saver -molecule-files "$FOLDER" /s
wait_log "^user-file: \(47\|10\) molecules in " 30
# Every press picks another record (a record already known is read again from its place).
for _ in $(seq 8); do
  xdotool key Delete
  sleep 0.4
done
still_running "$SAVER" || fail "the saver ended with SD files of many records"
[ "$(grep -c "^molecule: " "$GLIMMERDRIFT_LOG")" -ge 4 ] || fail "Delete did not go through the records"
! grep -q "^error:" "$GLIMMERDRIFT_LOG" || fail "an error was shown"
xdotool mousemove 30 30
wait_exit "$SAVER" 20
[ "$EXIT_CODE" = 0 ] || fail "the saver ended with $EXIT_CODE over SD files of many records"

record_clip() {  # name, args...: records without a display; status in $EXIT_CODE
  local name=$1
  shift
  set +e
  (unset DISPLAY && "$PROGRAM" --record "$WORK/$name" --size 160x90 --fps 10 "$@") >"$WORK/record.out" 2>&1
  EXIT_CODE=$?
  set -e
}
: >"$GLIMMERDRIFT_LOG"
record_clip records.webp --seconds 4 --seed 3 -molecule-files "$REAL/ligs3d.sdf"
[ "$EXIT_CODE" = 0 ] || fail "recording an SD file of 10 records ended with $EXIT_CODE: $(cat "$WORK/record.out")"
grep -q "^user-file: 10 molecules in .*ligs3d.sdf" "$GLIMMERDRIFT_LOG" || fail "the recorder did not find the 10 records"
[ -z "$(find "$WORK" -maxdepth 1 -name '.*.part')" ] || fail "the recorder left a part file"

# --- The recorder: picks made after the folder is walked, each file read by its turn ------
# Three hundred names for one 20,000-atom file, in ten folders: walking them and reading the
# file each take a while, so a pick made before the walk (caffeine, the one built-in ticked)
# or a file not awaited (caffeine in its place) shows.
rm -rf "$FOLDER" && mkdir -p "$FOLDER"
python3 "$TOOLS/make_structure.py" --atoms 20000 --format xyz --gzip "$FOLDER/bundle.xyz.gz"
for i in $(seq 100 399); do
  mkdir -p "$FOLDER/s$((i / 30))"
  ln -s ../bundle.xyz.gz "$FOLDER/s$((i / 30))/b$i.xyz.gz"
done
for run in 1 2; do
  : >"$GLIMMERDRIFT_LOG"
  record_clip "picks-$run.webp" --seconds 1 --seed 5 -molecules caffeine -molecule-files "$FOLDER"
  [ "$EXIT_CODE" = 0 ] || fail "recording ended with $EXIT_CODE: $(cat "$WORK/record.out")"
  first=$(grep -m1 "^molecule: " "$GLIMMERDRIFT_LOG" || true)
  [[ "$first" == "molecule: HELIX BUNDLE OF 20000 ATOMS "* ]] ||
    fail "the recording's first molecule is not the one seed 5 picks among the files: $first"
  ! grep -q "is not read yet" "$GLIMMERDRIFT_LOG" || fail "the recorder did not wait for the file"
done
cmp -s "$WORK/picks-1.webp" "$WORK/picks-2.webp" || fail "the same options and seed made two clips"
echo "user molecules: ok"
