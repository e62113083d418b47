#!/usr/bin/env bash
# What a frame of the saver costs: next to the least a full-screen GL frame costs here, and
# next to XScreenSaver's "molecule" hack drawing the same molecule.
#
#   bash tools/bench.sh [--size WxH] [--settle S] [--seconds S] [--molecules "caffeine lsd ..."]
#                       [--looks "15:1 9:1 ..."] [--look-molecule NAME] [--saver PATH]
#                       [--baseline PATH] [--peer-every N] [--no-peer] [--shots DIR]
#                       [--rounds N]
#
# Builds what it needs, starts a virtual X display of the given size (default 1920x1080;
# DISPLAY is used instead when GD_BENCH_USE_DISPLAY=1) and runs, one after another:
#   floor   build/glimmerdrift_floor: clear colour and depth, swap, nothing else
#   lit     the floor with one tiny lit triangle a frame (--lit), run once first: the memory
#           any lit GL program holds (the driver's shader compiler and its code)
#   saver   the saver full screen with a fixed molecule, look and seed
#           (GLIMMERDRIFT_MOLECULE, GLIMMERDRIFT_LOOK, GLIMMERDRIFT_SEED)
#   peer    XScreenSaver's "molecule" hack (Debian xscreensaver-gl), when it is installed, on
#           the same molecule: our built-in text written as a PDB file by glimmerdrift_pdb
#           (-molecule FILE; its other options as they come). Once more at the end on its
#           own random built-in molecules, for reference only.
#   base    with --baseline PATH, another build of the saver run the same way (before/after)
# Each run follows a floor run of its own. Per molecule the saver and the peer run side by
# side, which of them first alternating, so a busy machine weighs on both alike. Both are
# measured over the same window, --settle to --settle + --seconds after their start
# (default 23 to 28 s): our 5 s grow-in and 20 s help text are over, our first look change
# at 30 s has not come. The saver's clock advances at most 50 ms a frame, so on a busy
# machine it falls behind and the help text may still be fading: the runs where its clock
# had not reached 20 s when the window began are marked. The looks on one molecule are
# measured from 6.5 s, right after the grow-in, while their bursts and pulses play and the
# help text is still fading.
# Right after each window the screen is taken: the share of it that is not background
# (the picture's share, labels, titles and particles included) and CPU per frame divided by
# that share, so a difference in the pixels drawn shows apart from one in the cost of each
# (--shots DIR keeps the screens as PPM pictures).
# Frames are counted by a preloaded library that wraps glXSwapBuffers; CPU time is that of
# all the program's threads (the X server's share is not counted). It prints CPU per frame,
# frames per CPU-second, peak resident memory (VmHWM), resident anonymous memory at the end
# and each run's ratio to the floor run just before it; then the peer against the saver per
# molecule with their median, and the median ratio to the floor of the saver's default look
# and the worst look. With --rounds N every molecule is measured N times (the order of saver
# and peer still alternating) and the table gives each one's medians, which a shared,
# noisy machine needs, and the median of the ratios peer/saver within each round (run side
# by side, so the machine's drift between rounds drops out); with --baseline it also gives
# the baseline's and ours over it. It fails only when the allocation check
# (glimmerdrift_bench --check) finds a frame that allocates.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1920x1080
settle=23
seconds=5
look_settle=6.5  # the first frame (about 1 s), 0.1 s until the model is built, 5 s grow-in
molecules="2c_b caffeine cocaine cocaine_hydrochloride codeine d_amphetamine d_amphetamine_ion
d_methamphetamine d_methamphetamine_ion ephedrine ghb heroin ketamine LSD mdma morphine
morphine_hydrochloride nicotine pcp psilocybin alcohol_ethyl atropine dopamine melatonin
mescaline methadone dxm theobromine"
# look:seed. 15 leaves the default look; 19 draws the drawing modes: seed 1 gives lines,
# seed 5 points for heroin. 0 radius, 9 eye texture, 17 bond radius, 23 burst, 25 grey,
# 29 zoom pulse, 31 atom pulse.
looks="15:1 0:1 9:1 17:1 19:1 19:5 23:1 25:1 29:1 31:1"
look_molecule=heroin
saver=""
baseline=""
peer_every=1
rounds=1
shots=""
while (($#)); do
  case "$1" in
    --size) size=$2; shift ;;
    --settle) settle=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --molecules) molecules=$2; shift ;;
    --looks) looks=$2; shift ;;
    --look-molecule) look_molecule=$2; shift ;;
    --saver) saver=$2; shift ;;
    --baseline) baseline=$2; shift ;;
    --peer-every) peer_every=$2; shift ;;
    --no-peer) peer_every=0 ;;
    --rounds) rounds=$2; shift ;;
    --shots) shots=$2; shift ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if awk -v a="$settle" -v b="$seconds" 'BEGIN { exit !(a < 20.5 || a + b > 29.5) }'; then
  echo "bench.sh: note: a window from ${settle} s to $(awk -v a="$settle" -v b="$seconds" \
    'BEGIN { print a + b }') s takes in the help text (to 20 s) or a look change (30 s)" >&2
fi

build=build
if [ ! -d "$build" ]; then cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null; fi
cmake --build "$build" -j "$(nproc)" --target glimmerdrift glimmerdrift_floor \
  glimmerdrift_measure gd_swap_count glimmerdrift_bench glimmerdrift_pdb >/dev/null
saver=${saver:-$PWD/$build/glimmerdrift}
floor=$PWD/$build/glimmerdrift_floor
measure=(env "$PWD/$build/glimmerdrift_measure" --preload "$PWD/$build/libgd_swap_count.so")
peer=/usr/libexec/xscreensaver/molecule
if [ ! -x "$peer" ]; then
  ((peer_every == 0)) || echo "bench.sh: no $peer (Debian xscreensaver-gl): no peer runs" >&2
  peer_every=0
fi

work=$(mktemp -d)
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ "${GD_BENCH_USE_DISPLAY:-}" != 1 ]; then
  for n in $(seq 200 260); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
  # No X screen saver or DPMS: the saver ends when they turn on (after 10 idle minutes).
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset -s 0 -dpms >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
mkdir -p "$work/config"
export XDG_CONFIG_HOME=$work/config  # the saver's stored settings stay the defaults
[ -z "$shots" ] || mkdir -p "$shots"

echo "== allocation check =="
"$build/glimmerdrift_bench" --check --steps 3000 --frames 120

results=$work/results
# run KIND LABEL SETTLE -- PROGRAM...: one measured run, appended to $results; the screen's
# share is taken for all but the floor.
run() {
  local kind=$1 label=$2 wait=$3
  shift 4
  local cover=()
  if [ "$kind" != floor ] && [ "$kind" != lit ]; then
    if [ -n "$shots" ]; then cover=(--shot "$shots/$kind-$label.ppm"); else cover=(--cover); fi
  fi
  local line
  if ! line=$("${measure[@]}" --settle "$wait" --seconds "$seconds" "${cover[@]}" -- "$@" 2>&1)
  then
    echo "$kind $label failed: $line" >&2
    return
  fi
  echo "$kind $label $line" | tee -a "$results" | awk '{
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%-8s %-27s %6.2f ms/frame %6.1f frames/CPU-s  peak %5.1f MiB  anon %5.1f MiB  first frame %4.0f ms",
           $1, $2, (v["frames"] ? 1000 * v["cpu_s"] / v["frames"] : 0),
           (v["cpu_s"] > 0 ? v["frames"] / v["cpu_s"] : 0),
           v["peak_kib"] / 1024, v["anon_kib"] / 1024, v["first_frame_ms"]
    if ("cover" in v) printf "  picture %4.1f%% of the screen", 100 * v["cover"]
    if ($1 != "saver" && $1 != "base" && $1 != "look") { printf "\n"; next }
    clock = v["capped_clock_s"]
    if (clock < 5.1) printf "  grow-in not over: its clock at %.1f s", clock
    else if (clock < 20 && $1 != "look") printf "  help text still fading: its clock at %.1f s", clock
    printf "\n" }'
}

run_saver() {
  run floor "$1" 1 -- "$floor"
  run saver "$1" "$settle" -- env GLIMMERDRIFT_MOLECULE="$1" GLIMMERDRIFT_LOOK=15 \
    GLIMMERDRIFT_SEED=1 "$saver" /s
}

run_peer() {
  if ! "$build/glimmerdrift_pdb" "$1" "$work/$1.pdb"; then
    echo "peer   $1: no PDB file, no run" >&2
    return
  fi
  run floor "peer-$1" 1 -- "$floor"
  run peer "$1" "$settle" -- "$peer" -root -molecule "$work/$1.pdb"
}

echo "== molecules, default look, ${size}, measured ${settle} s to" \
  "$(awk -v a="$settle" -v b="$seconds" 'BEGIN { print a + b }') s after start =="
run lit floor 1 -- "$floor" --lit
i=0
for m in $(for _ in $(seq "$rounds"); do echo $molecules; done); do
  with_peer=$((peer_every > 0 && i % peer_every == 0))
  peer_first=$((with_peer && (i / peer_every) % 2))
  if ((peer_first)); then run_peer "$m"; fi
  run_saver "$m"
  if ((with_peer && !peer_first)); then run_peer "$m"; fi
  if [ -n "$baseline" ]; then
    run floor "base-$m" 1 -- "$floor"
    run base "$m" "$settle" -- env GLIMMERDRIFT_MOLECULE="$m" GLIMMERDRIFT_LOOK=15 \
      GLIMMERDRIFT_SEED=1 "$baseline" /s
  fi
  i=$((i + 1))
done
if ((peer_every > 0)); then
  run floor peer-own 1 -- "$floor"
  run peer-own "random" "$settle" -- "$peer" -root
fi

echo "== looks on $look_molecule, measured ${look_settle} s to" \
  "$(awk -v a="$look_settle" -v b="$seconds" 'BEGIN { print a + b }') s after start" \
  "(the help text still fading) =="
for l in $looks; do
  run floor "look-$l" 1 -- "$floor"
  run look "$l" "$look_settle" -- env GLIMMERDRIFT_MOLECULE="$look_molecule" \
    GLIMMERDRIFT_LOOK="${l%%:*}" GLIMMERDRIFT_SEED="${l##*:}" "$saver" /s
done

[ -s "$results" ] || { echo "bench.sh: no run gave figures" >&2; exit 0; }
echo "== summary (ratio: CPU per frame over that of the floor run just before) =="
awk '
  { delete v
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (v["frames"] == 0) { printf "%-8s %-22s no frames counted\n", $1, $2; next }
    ms = 1000 * v["cpu_s"] / v["frames"]
    if ($1 == "floor") { floor_ms = ms; floor_peak = v["peak_kib"]; floor_anon = v["anon_kib"];
                         floors[++nf] = ms; next }
    if ($1 == "lit") { lit_anon = v["anon_kib"]; next }
    if ($1 == "saver" && lit_anon) { over_lit[++nl] = (v["anon_kib"] - lit_anon) / 1024 }
    r = ms / floor_ms
    printf "%-8s %-22s %5.2fx floor   memory over the floor: peak %+6.1f MiB, anon %+6.1f MiB\n",
           $1, $2, r, (v["peak_kib"] - floor_peak) / 1024, (v["anon_kib"] - floor_anon) / 1024
    if ($1 == "saver") { sr[++ns] = r; sms[ns] = ms; add(ours, $2, ms); add(ours_c, $2, v["cover"])
                         if (!($2 in seen)) { seen[$2] = 1; order[++nm] = $2 }
                         ours_late[$2] += v["capped_clock_s"] < 20 }
    if ($1 == "look" && r > worst) { worst = r; worst_look = $2 }
    if ($1 == "peer") { pr[++np] = r; add(peer, $2, ms); add(peer_c, $2, v["cover"]) }
    if ($1 == "peer-own") { own_ms = ms; own_r = r; own_cover = v["cover"] }
    if ($1 == "base") { br[++nb] = r; add(base, $2, ms) }
  }
  # Lists per molecule: list[m, 0] counts, list[m, 1..] the values.
  function add(list, m, value) { list[m, ++list[m, 0]] = value }
  function med(list, m,   i, t) {
    for (i = 1; i <= list[m, 0]; ++i) t[i] = list[m, i]
    return list[m, 0] ? median(t, list[m, 0]) : 0
  }
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function share(c) { return c > 0 ? sprintf("%6.1f%%", 100 * c) : sprintf("%7s", "-") }
  function per_share(ms, c) { return c > 0 ? sprintf("%9.1f", ms / c) : sprintf("%9s", "-") }
  END {
    if (nf) printf "floor: median %.2f ms per frame\n", median(floors, nf)
    if (ns) printf "saver, default look: median %.2fx the floor (%.2f ms per frame) over %d molecules\n",
                   median(sr, ns), median(sms, ns), ns
    if (nl) printf "saver, default look: median %+.1f MiB anonymous memory over the lit floor\n",
                   median(over_lit, nl)
    if (worst) printf "looks: worst %.2fx the floor (look:seed %s)\n", worst, worst_look
    if (nb) printf "baseline, default look: median %.2fx the floor\n", median(br, nb)
    if (np) printf "peer, same molecules: median %.2fx the floor\n", median(pr, np)
    if (own_ms) printf "peer, its own random built-in molecule (not one of ours): %.2f ms per frame, %.2fx the floor, picture %.1f%%\n",
                       own_ms, own_r, 100 * own_cover
    if (!np) exit
    print "== the peer against the saver on the same molecule =="
    print "   ms: CPU per frame; share: of the screen, the picture; /share: CPU ms per frame over that share"
    printf "%-22s %8s %7s %8s %7s %10s %9s %9s %10s\n", "molecule", "ours ms", "share", "peer ms",
           "share", "peer/ours", "ours", "peer", "peer/ours"
    printf "%-22s %8s %7s %8s %7s %10s %9s %9s %10s\n", "", "", "", "", "", "", "/share", "/share",
           "/share"
    for (k = 1; k <= nm; ++k) {
      m = order[k]
      if (!peer[m, 0]) continue
      ours_ms = med(ours, m); peer_ms = med(peer, m)
      ours_cover = med(ours_c, m); peer_cover = med(peer_c, m)
      ratio[++nr] = peer_ms / ours_ms
      late += ours_late[m] > 0
      line = sprintf("%-22s %7.2f%s %s %8.2f %s %9.2fx %s %s", m, ours_ms,
                     ours_late[m] ? "*" : " ", share(ours_cover),
                     peer_ms, share(peer_cover), ratio[nr],
                     per_share(ours_ms, ours_cover), per_share(peer_ms, peer_cover))
      if (ours_cover > 0 && peer_cover > 0) {
        per[++npr] = (peer_ms / peer_cover) / (ours_ms / ours_cover)
        line = line sprintf(" %9.2fx", per[npr])
      }
      if (base[m, 0]) line = line sprintf("   base %6.2f ms, ours %.2fx of it", med(base, m), ours_ms / med(base, m))
      if (ours[m, 0] > 1) {
        # Each round runs the two side by side: the ratio within a round leaves out how
        # the machine drifts between rounds.
        n = 0
        for (i = 1; i <= ours[m, 0] && i <= peer[m, 0]; ++i) paired[++n] = peer[m, i] / ours[m, i]
        pr_m = median(paired, n)
        line = line sprintf("   (median of %d; of the rounds%s own ratios %.2fx)", ours[m, 0], "\047", pr_m)
        if (nr == 1 || pr_m < least_paired) { least_paired = pr_m; least_paired_m = m }
      }
      if (nr == 1 || ratio[nr] < least) { least = ratio[nr]; least_m = m }
      print line
    }
    if (!nr) exit
    line = sprintf("%-22s %8s %7s %8s %7s %9.2fx", "median of " nr, "", "", "", "", median(ratio, nr))
    if (npr) line = line sprintf(" %9s %9s %9.2fx", "", "", median(per, npr))
    print line
    if (nr) printf "least: %.2fx (%s)\n", least, least_m
    if (least_paired) printf "least of the rounds%s own ratios: %.2fx (%s)\n", "\047", least_paired, least_paired_m
    if (late) printf "* %d of %d: the saver%ss clock, which advances at most 50 ms a frame, was still before 20 s\n  when its window began: its fading help text was drawn in part of the window\n", late, nr, "\047"
  }' "$results"
