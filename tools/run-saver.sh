#!/usr/bin/env bash
# Installs what is missing, builds the saver and runs it: full screen on the current
# display, or, without one, on a virtual display for a while, saving screenshots to shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${GD_SKIP_INSTALL:-}" = 1 ] || bash tools/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/glimmerdrift /s
fi

mkdir -p shots
export DISPLAY=:94
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/glimmerdrift /s &
saver_pid=$!
for t in 1 6 15; do
  sleep $((t - ${last:-0})); last=$t
  import -window root "shots/saver-${t}s.png"
  echo "shots/saver-${t}s.png"
done
kill "$saver_pid" 2>/dev/null || true
wait "$saver_pid" 2>/dev/null || true
