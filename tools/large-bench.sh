#!/usr/bin/env bash
# What a large user structure costs the real saver, at 1920x1080 on a virtual display of its
# own: for helix bundles of 100,000, 300,000 and 1,000,000 atoms (tools/make_structure.py)
# and the worst shapes of a bond search (a copper crystal of 953,312 atoms, 843,750 atoms in
# a dense block, 1,000,000 atoms at one point), each the only molecule ticked: the time
# from the start to the log's "model-shown" line (read, bonds, build, first frame of the
# whole model; it then grows in over 5 s, as every model does), frames per second over 5 s
# once it has grown, peak memory, and how long SIGTERM
# and the q key take to end it: a fifth and four fifths into the worker's read and bond
# search, as its model is built, and once it is drawn. Prints one table, side by side.
#
#   bash tools/large-bench.sh                   # all six
#   SHAPES="helix:100000 fcc:953312" bash tools/large-bench.sh
#   BUILD=build-old bash tools/large-bench.sh    # another build
#   WAIT=60 bash tools/large-bench.sh            # give up on a model after 60 s (default 120)
#   MODEL_LINE="^molecule: " BUILD=build-old ... # a build older than the "model-shown" line
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD:-build}")
program=$build/glimmerdrift
swaps=$build/libgd_swap_count.so
wait_model=${WAIT:-120}
model_line=${MODEL_LINE:-^model-shown:}
fps_seconds=${FPS_SECONDS:-5}
grow_seconds=${GROW_SECONDS:-6}  # the model grows in over 5 s
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

for d in $(shuf -i 200-899 -n 40); do
  [ -e "/tmp/.X$d-lock" ] && continue
  # No X screen saver or DPMS: the saver ends when they turn on (after 10 idle minutes).
  Xvfb ":$d" -screen 0 1920x1080x24 -nolisten tcp -noreset -s 0 -dpms >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:$d
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break 2; sleep 0.05; done
done
xdpyinfo >/dev/null 2>&1 || { echo "no virtual display" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export GLIMMERDRIFT_NO_DIALOGS=1 GLIMMERDRIFT_SEED=7 GLIMMERDRIFT_LOOK=15
mkdir -p "$XDG_CONFIG_HOME/glimmerdrift/Software" "$XDG_RUNTIME_DIR"
# Only the user's molecules ticked.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\n"ArrayIsShowRes"=hex:%s\n' \
  "$(printf '00'; for _ in $(seq 27); do printf ',00'; done)" \
  >"$XDG_CONFIG_HOME/glimmerdrift/Software/Glimmerdrift.reg"

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# The swap counter's first word.
frames() { od -An -t u8 -N 8 "$1" | tr -d ' '; }

# Starts the saver on $1 with a log of its own; sets pid, log, counter.
start() {
  log=$work/log.$RANDOM counter=$work/swaps.$RANDOM
  : >"$log"
  head -c 24 /dev/zero >"$counter"
  GLIMMERDRIFT_LOG=$log GD_SWAP_COUNTER=$counter LD_PRELOAD=$swaps \
    "$program" -molecule-files "$1" /s >>"$work/out" 2>&1 &
  pid=$!
  pids+=($pid)
}
# Waits up to $2 s for a log line matching $1; false when it never comes.
await() {
  local deadline
  deadline=$(awk -v t="$(now)" -v w="$2" 'BEGIN { printf "%.3f", t + w }')
  until grep -q -- "$1" "$log"; do
    kill -0 "$pid" 2>/dev/null || return 1
    awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' && return 1
    sleep 0.02
  done
}
# Ends the saver by $1 (TERM or q) and prints the seconds it took, or "-" if not in 10 s.
end_by() {
  local t0
  t0=$(now)
  if [ "$1" = q ]; then xdotool key q; else kill -TERM "$pid"; fi
  for _ in $(seq 1000); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; since "$t0"; return; }
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "-"
}
peak_mib() { awk '/VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }

declare -A shown fps peak term_read term_bonds term_build term_draw q_build q_draw
shapes=${SHAPES:-helix:100000 helix:300000 helix:1000000 fcc:953312 block:843750 point:1000000}
for structure in $shapes; do
  shape=${structure%%:*} n=${structure#*:}
  file=$work/$shape-$n.xyz
  python3 tools/make_structure.py --atoms "$n" --shape "$shape" --format xyz "$file"

  # The whole show: the model's first frame, then frames per second while it turns.
  start "$file"
  t0=$(now)
  await "^user-molecules:" 30 || true
  t_names=$(now)
  worker="n/a"
  if await "^molecule-file: read " "$wait_model"; then worker=$(since "$t_names"); fi
  if await "$model_line" "$wait_model"; then
    shown[$structure]=$(since "$t0")
    sleep "$grow_seconds"
  else
    shown[$structure]="> $wait_model"
  fi
  f0=$(frames "$counter")
  sleep "$fps_seconds"
  fps[$structure]=$(awk -v a="$f0" -v b="$(frames "$counter")" -v s="$fps_seconds" \
    'BEGIN { printf "%.1f", (b - a) / s }')
  peak[$structure]=$(peak_mib)
  term_draw[$structure]=$(end_by TERM)
  # SIGTERM in each phase: a fifth and four fifths into the worker's read and bond search
  # (which of the two it is in depends on the file), and as soon as the build begins.
  for phase in read bonds build; do
    start "$file"
    if [ "$phase" = build ]; then
      await "^molecule-file: read " "$wait_model" && ok=1 || ok=
    else
      await "^user-molecules:" 30 && ok=1 || ok=
      [ -n "$ok" ] && [ "$worker" != n/a ] &&
        sleep "$(awk -v w="$worker" -v p="$phase" 'BEGIN { print w * (p == "read" ? 0.2 : 0.8) }')"
    fi
    if [ -n "$ok" ]; then
      eval "term_$phase[\$structure]=\$(end_by TERM)"
    else
      eval "term_$phase[\$structure]=n/a"
      end_by TERM >/dev/null
    fi
  done
  # q while it builds and while it draws (the pointer over the window, no window manager).
  xdotool mousemove 960 540
  for phase in build draw; do
    start "$file"
    if await "$([ $phase = build ] && echo '^molecule-file: read ' || echo "$model_line")" \
      "$wait_model"; then
      eval "q_$phase[\$structure]=\$(end_by q)"
    else
      eval "q_$phase[\$structure]=n/a"
      end_by TERM >/dev/null
    fi
  done
  rm -f "$file"
done

echo "$(grep -h -m1 -o 'first-frame: .*' "$work"/log.* | head -1 | cut -d' ' -f2-) at 1920x1080," \
  "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %12s %7s %9s | %-31s | %-11s\n' "" "model shown" "fps" "peak" \
  "SIGTERM: 20%  80%  build  drawn" "q: build drawn"
for structure in $shapes; do
  printf '%-16s %10s s %7s %5s MiB | %6s %6s %6s %6s s | %5s %5s s\n' "$structure" \
    "${shown[$structure]}" "${fps[$structure]}" "${peak[$structure]}" \
    "${term_read[$structure]}" "${term_bonds[$structure]}" "${term_build[$structure]}" \
    "${term_draw[$structure]}" "${q_build[$structure]}" "${q_draw[$structure]}"
done
