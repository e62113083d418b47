#!/usr/bin/env bash
# What a frame of the saver costs next to the least a full-screen GL frame costs here.
#
#   bash tools/bench.sh [--size WxH] [--seconds S] [--molecules "caffeine lsd ..."]
#                       [--looks "15:1 9:1 ..."] [--look-molecule NAME] [--saver PATH]
#                       [--baseline PATH] [--peer-every N] [--no-peer]
#
# Builds what it needs, starts a virtual X display of the given size (default 1920x1080;
# DISPLAY is used instead when GD_BENCH_USE_DISPLAY=1) and runs, one after another, in turn:
#   floor   build/glimmerdrift_floor: clear colour and depth, swap, nothing else
#   lit     the floor with one tiny lit triangle a frame (--lit), run once first: the memory
#           any lit GL program holds (the driver's shader compiler and its code)
#   saver   the saver full screen with a fixed molecule, look and seed, measured after its
#           5 s grow-in (GLIMMERDRIFT_MOLECULE, GLIMMERDRIFT_LOOK, GLIMMERDRIFT_SEED)
#   peer    XScreenSaver's "molecule" hack (Debian xscreensaver-gl), when it is installed
#   base    with --baseline PATH, another build of the saver run the same way (before/after)
# Frames are counted by a preloaded library that wraps glXSwapBuffers; CPU time is that of
# all the program's threads (the X server's share is not counted). It prints CPU per frame,
# frames per CPU-second, peak resident memory (VmHWM) and resident anonymous memory at the
# end, each run's ratio to the floor run just before it, and a summary: the median ratio
# over the molecules with the default look (look 15) and the worst look. It fails only when
# the allocation check (glimmerdrift_bench --check) finds a frame that allocates.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1920x1080
seconds=3
settle=5.6  # 0.1 s until the model is built, 5 s grow-in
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
peer_every=7
while (($#)); do
  case "$1" in
    --size) size=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --molecules) molecules=$2; shift ;;
    --looks) looks=$2; shift ;;
    --look-molecule) look_molecule=$2; shift ;;
    --saver) saver=$2; shift ;;
    --baseline) baseline=$2; shift ;;
    --peer-every) peer_every=$2; shift ;;
    --no-peer) peer_every=0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

build=build
if [ ! -d "$build" ]; then cmake -S . -B "$build" >/dev/null; fi
cmake --build "$build" -j "$(nproc)" --target glimmerdrift glimmerdrift_floor \
  glimmerdrift_measure gd_swap_count glimmerdrift_bench >/dev/null
saver=${saver:-$PWD/$build/glimmerdrift}
floor=$PWD/$build/glimmerdrift_floor
measure=(env "$PWD/$build/glimmerdrift_measure" --preload "$PWD/$build/libgd_swap_count.so")
peer=/usr/libexec/xscreensaver/molecule
[ -x "$peer" ] || peer_every=0

if [ "${GD_BENCH_USE_DISPLAY:-}" != 1 ]; then
  for n in $(seq 200 260); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config  # the saver's stored settings stay the defaults

echo "== allocation check =="
"$build/glimmerdrift_bench" --check --steps 3000 --frames 120

results=$(mktemp)
# run KIND LABEL SETTLE -- PROGRAM...: one measured run, appended to $results.
run() {
  local kind=$1 label=$2 wait=$3
  shift 4
  local line
  if ! line=$("${measure[@]}" --settle "$wait" --seconds "$seconds" -- "$@" 2>&1); then
    echo "$kind $label failed: $line" >&2
    return
  fi
  echo "$kind $label $line" | tee -a "$results" | awk '{
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%-6s %-20s %6.2f ms/frame %6.1f frames/CPU-s  peak %5.1f MiB  anon %5.1f MiB  first frame %4.0f ms\n",
           $1, $2, v["frames"] ? 1000 * v["cpu_s"] / v["frames"] : 0, v["frames"] / v["cpu_s"],
           v["peak_kib"] / 1024, v["anon_kib"] / 1024, v["first_frame_ms"] }'
}

echo "== molecules, default look, ${size}, ${seconds} s each =="
run lit floor 1 -- "$floor" --lit
i=0
for m in $molecules; do
  run floor "$m" 1 -- "$floor"
  run saver "$m" "$settle" -- env GLIMMERDRIFT_MOLECULE="$m" GLIMMERDRIFT_LOOK=15 \
    GLIMMERDRIFT_SEED=1 "$saver" /s
  if [ -n "$baseline" ]; then
    run floor "base-$m" 1 -- "$floor"
    run base "$m" "$settle" -- env GLIMMERDRIFT_MOLECULE="$m" GLIMMERDRIFT_LOOK=15 \
      GLIMMERDRIFT_SEED=1 "$baseline" /s
  fi
  if ((peer_every > 0 && i % peer_every == 0)); then
    run floor "peer-$m" 1 -- "$floor"
    run peer molecule 3 -- "$peer" -root
  fi
  i=$((i + 1))
done

echo "== looks on $look_molecule =="
for l in $looks; do
  run floor "look-$l" 1 -- "$floor"
  run look "$l" "$settle" -- env GLIMMERDRIFT_MOLECULE="$look_molecule" \
    GLIMMERDRIFT_LOOK="${l%%:*}" GLIMMERDRIFT_SEED="${l##*:}" "$saver" /s
done

echo "== summary (ratio: CPU per frame over that of the floor run just before) =="
awk '
  { for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (v["frames"] == 0) { printf "%-6s %-24s no frames counted\n", $1, $2; next }
    ms = 1000 * v["cpu_s"] / v["frames"]
    if ($1 == "floor") { floor_ms = ms; floor_peak = v["peak_kib"]; floor_anon = v["anon_kib"];
                         floors[++nf] = ms; next }
    if ($1 == "lit") { lit_anon = v["anon_kib"]; next }
    if ($1 == "saver" && lit_anon) { over_lit[++nl] = (v["anon_kib"] - lit_anon) / 1024 }
    r = ms / floor_ms
    printf "%-6s %-24s %5.2fx floor   memory over the floor: peak %+6.1f MiB, anon %+6.1f MiB\n",
           $1, $2, r, (v["peak_kib"] - floor_peak) / 1024, (v["anon_kib"] - floor_anon) / 1024
    if ($1 == "saver") { sr[++ns] = r; sms[ns] = ms }
    if ($1 == "look" && r > worst) { worst = r; worst_look = $2 }
    if ($1 == "peer") { pr[++np] = r }
    if ($1 == "base") { br[++nb] = r }
  }
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    if (nf) printf "floor: median %.2f ms per frame\n", median(floors, nf)
    if (ns) printf "saver, default look: median %.2fx the floor (%.2f ms per frame) over %d molecules\n",
                   median(sr, ns), median(sms, ns), ns
    if (nl) printf "saver, default look: median %+.1f MiB anonymous memory over the lit floor\n",
                   median(over_lit, nl)
    if (worst) printf "looks: worst %.2fx the floor (look:seed %s)\n", worst, worst_look
    if (nb) printf "baseline, default look: median %.2fx the floor\n", median(br, nb)
    if (np) printf "peer (xscreensaver molecule): median %.2fx the floor\n", median(pr, np)
  }' "$results"
rm -rf "$results" "$config"
