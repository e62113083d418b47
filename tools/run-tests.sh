#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and the Windows cross-build, and runs
# every test: natively, and the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's header says when it began, so a run shows where its time goes.
stage() { echo "== $1 == (at ${SECONDS} s)"; }
stage "Installing"
[ "${GD_SKIP_INSTALL:-}" = 1 ] || bash tools/install-deps.sh

jobs=$(nproc)
# New build folders are optimised as usual (-O2) without debug information, which takes
# a third less time to compile; the sanitizer build keeps line tables for its reports.
# Existing folders keep their build type.
fresh_type() {  # array, folder, flags
  local -n type=$1
  type=()
  [ -f "$2/CMakeCache.txt" ] ||
    type=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$3" "-DCMAKE_C_FLAGS_RELEASE=$3")
}
fresh_type linux_type build "-O2 -DNDEBUG"
fresh_type windows_type build-win "-O2 -DNDEBUG"
fresh_type sanitizer_type build-fuzz "-O2 -gline-tables-only -DNDEBUG"
stage "Building for Linux"
cmake -S . -B build "${linux_type[@]}"
cmake --build build -j "$jobs"
stage "Building for Windows"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${windows_type[@]}"
cmake --build build-win -j "$jobs"

# One virtual display for the render and end-to-end tests of both builds.
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:93
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

status=0
stage "Linux tests"
(cd build && ctest --output-on-failure -j "$jobs") || status=1

# The unit and render tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails), then each fuzz target briefly.
stage "Sanitizers (ASan + UBSan) and fuzzing"
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGD_FUZZ=ON \
  "${sanitizer_type[@]}" >/dev/null
cmake --build build-fuzz -j "$jobs" --target glimmerdrift_tests glimmerdrift_render_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
build-fuzz/glimmerdrift_tests --gtest_brief=1 || status=1
build-fuzz/glimmerdrift_render_tests --gtest_brief=1 || status=1
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
bash tools/fuzz.sh "${GD_FUZZ_SECONDS:-15}" || status=1

stage "Windows tests (Wine)"
given_prefix=${WINEPREFIX:-}
source tools/wine-env.sh
(cd build-win && ctest --output-on-failure --timeout 900) || status=1
wineserver -k >/dev/null 2>&1 || true
# A prefix made for this run goes with it; one the caller gave stays.
if [ -z "$given_prefix" ]; then
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
fi
stage "Done"
exit $status
