#!/usr/bin/env bash
# The saver on Wayland against the saver on X11, side by side in one run at the same size:
# sway headless (one output, the compositor compositing in software) and Xvfb, each with
# the saver drawing through Mesa's llvmpipe. Runs alternate, X11 then Wayland, for every
# molecule and round, each after the floor (clear and swap only) on the same backend.
#
#   bash tools/bench-wayland.sh [--size WxH] [--seconds S] [--molecules "caffeine LSD"]
#                               [--rounds N]
#
# Prints for each run CPU per frame, peak resident memory (VmHWM) and the time to the first
# frame (glimmerdrift_measure, the frames counted at eglSwapBuffers / glXSwapBuffers), then
# the medians per backend and Wayland's over X11's. Neither server's nor compositor's own
# work is counted. sway refuses root, so the Wayland side runs as a user made for the run
# and removed after it: run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1280x720
seconds=4
settle=5.6  # 0.1 s until the model is built, 5 s grow-in
molecules="caffeine LSD heroin"
rounds=2
while (($#)); do
  case "$1" in
    --size) size=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --molecules) molecules=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    *) echo "bench-wayland.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ "$(id -u)" = 0 ] || { echo "bench-wayland.sh: run as root (it makes a user for sway)" >&2; exit 2; }

build=build
if [ ! -d "$build" ]; then cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null; fi
cmake --build "$build" -j "$(nproc)" --target glimmerdrift glimmerdrift_floor \
  glimmerdrift_measure gd_swap_count >/dev/null
saver=$PWD/$build/glimmerdrift
floor=$PWD/$build/glimmerdrift_floor
measure=("$PWD/$build/glimmerdrift_measure" --preload "$PWD/$build/libgd_swap_count.so")

user=gdbench
work=$(mktemp -d /tmp/gd-bench-wayland.XXXXXX)
chmod 755 "$work"
made_user=0
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$made_user" = 1 ]; then
    for pid in $(pgrep -u "$user" || true); do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    userdel -r "$user" >/dev/null 2>&1 || true
  fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if ! id "$user" >/dev/null 2>&1; then
  useradd -m "$user"
  made_user=1
fi

# X11: a private Xvfb of the size.
for n in $(seq 200 260); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
# No X screen saver or DPMS: the saver ends when they turn on (after 10 idle minutes).
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset -s 0 -dpms >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Wayland: sway headless with one output of the size, its runtime folder private.
run_dir=$work/run
mkdir -p "$run_dir" "$work/config"
chown "$user:" "$run_dir" "$work/config"
chmod 700 "$run_dir"
echo "output HEADLESS-1 mode $size position 0 0" >"$work/sway.conf"
chmod 644 "$work/sway.conf"
runuser -u "$user" -- env -i HOME="/home/$user" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run_dir" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$run_dir/wayland-1" ] && break; sleep 0.1; done
[ -S "$run_dir/wayland-1" ] || { echo "sway did not start: $(tail -3 "$work/sway.log")" >&2; exit 1; }

# Both backends run as the same user, with the same (default) settings.
on() {
  local backend=$1
  shift
  local where=(DISPLAY="$display")
  [ "$backend" = wayland ] && where=(XDG_RUNTIME_DIR="$run_dir" WAYLAND_DISPLAY=wayland-1)
  runuser -u "$user" -- env -i HOME="/home/$user" PATH=/usr/bin:/bin \
    XDG_CONFIG_HOME="$work/config" "${where[@]}" "$@"
}

results=$work/results
# run BACKEND KIND LABEL SETTLE -- PROGRAM...: one measured run, appended to $results.
run() {
  local backend=$1 kind=$2 label=$3 wait=$4 line
  shift 5
  if ! line=$(on "$backend" "${measure[@]}" --settle "$wait" --seconds "$seconds" -- "$@" 2>&1); then
    echo "$backend $kind $label failed: $line" >&2
    return
  fi
  echo "$backend $kind $label $line" >>"$results"
  echo "$backend $kind $label $line" | awk '{
    for (i = 4; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%-8s %-6s %-10s %6.2f ms/frame  peak %6.1f MiB  first frame %5.0f ms\n", $1, $2, $3,
           v["frames"] ? 1000 * v["cpu_s"] / v["frames"] : 0, v["peak_kib"] / 1024,
           v["first_frame_ms"] }'
}

echo "== ${size}, ${seconds} s a run, ${rounds} rounds, X11 (Xvfb) and Wayland (sway headless) =="
for round in $(seq "$rounds"); do
  for m in $molecules; do
    for backend in x11 wayland; do
      run "$backend" floor "$m" 1 -- "$floor"
      run "$backend" saver "$m" "$settle" -- env GLIMMERDRIFT_MOLECULE="$m" GLIMMERDRIFT_LOOK=15 \
        GLIMMERDRIFT_SEED="$round" "$saver" /s
    done
  done
done

echo "== medians =="
awk '
  { for (i = 4; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (v["frames"] == 0) next
    key = $1 " " $2; n[key]++
    ms[key, n[key]] = 1000 * v["cpu_s"] / v["frames"]
    peak[key, n[key]] = v["peak_kib"] / 1024
    first[key, n[key]] = v["first_frame_ms"] }
  function median(a, key, count,   i, j, t, s) {
    for (i = 1; i <= count; ++i) s[i] = a[key, i]
    for (i = 2; i <= count; ++i) for (j = i; j > 1 && s[j - 1] > s[j]; --j) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
    return count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
  }
  END {
    for (k in n) {
      m[k] = median(ms, k, n[k]); p[k] = median(peak, k, n[k]); f[k] = median(first, k, n[k])
    }
    for (kind_i = 1; kind_i <= 2; ++kind_i) {
      kind = kind_i == 1 ? "floor" : "saver"
      for (b_i = 1; b_i <= 2; ++b_i) {
        b = b_i == 1 ? "x11" : "wayland"; k = b " " kind
        if (k in n) printf "%-8s %-6s %6.2f ms/frame  peak %6.1f MiB  first frame %5.0f ms  (%d runs)\n",
                           b, kind, m[k], p[k], f[k], n[k]
      }
      x = "x11 " kind; w = "wayland " kind
      if ((x in n) && (w in n))
        printf "wayland/x11 %-6s CPU per frame %.2fx, peak memory %.2fx, first frame %.2fx\n",
               kind, m[w] / m[x], p[w] / p[x], f[w] / f[x]
    }
  }' "$results"
