#!/usr/bin/env bash
# Installs what building and running the saver needs (nothing of the tests and packages),
# builds the saver alone and runs it: full screen on the current display, or, without one,
# on a virtual display for a while, saving screenshots to shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
display_answers() {
  [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1
}
install() {
  [ "${GD_SKIP_INSTALL:-}" = 1 ] || bash tools/install-deps.sh --run-only "$@"
}
if [ -n "${DISPLAY:-}" ]; then install; else install --virtual-display; fi
# A new build folder is optimised as usual (-O2) but has no debug information, which takes
# a third less time to compile; an existing one keeps its build type.
build_type=()
[ -f build/CMakeCache.txt ] ||
  build_type=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
cmake -S . -B build "${build_type[@]}"
cmake --build build --target glimmerdrift -j "$(nproc)"

if display_answers; then
  exec build/glimmerdrift /s
fi

command -v Xvfb >/dev/null || install --virtual-display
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
  echo "shots/saver-${t}s.png (${SECONDS} s after the start)"
done
kill "$saver_pid" 2>/dev/null || true
wait "$saver_pid" 2>/dev/null || true
