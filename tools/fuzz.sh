#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz and runs each for
# the given seconds (default 600): the molecule readers, the user-molecule worker, the
# settings-file parser and the command line. Inputs that crash are kept in
# fuzz/regressions/<target>/ (commit them: every run replays them first); the growing
# corpus stays in build-fuzz/corpus/.
#
#   tools/fuzz.sh [seconds] [target...]     GD_FUZZ_NO_BUILD=1 skips the build
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mol_reader_fuzz reg_file_fuzz command_line_fuzz sdf_fuzz pdb_fuzz cif_fuzz xyz_fuzz
  molecule_file_fuzz molecule_worker_fuzz)

if [ "${GD_FUZZ_NO_BUILD:-}" != 1 ]; then
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DGD_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
fi

seeds_of() {
  case "$1" in
    mol_reader_fuzz) echo resources/molecules ;;
    # The fixtures, and files past the readers' limits (bonds, records, gzip).
    sdf_fuzz | pdb_fuzz | cif_fuzz | xyz_fuzz | molecule_file_fuzz)
      echo tests/fixtures/molecules tests/fixtures/real fuzz/seeds/molecules ;;
    *) echo "fuzz/seeds/${1%_fuzz}" ;;
  esac
}

# Runs one target for the given seconds; its summary line (and the log's tail when it
# failed) goes to build-fuzz/<name>.summary.
fuzz_one() {
  local target=$1 name=${1%_fuzz} rc user sys runs cpu wall before
  local corpus=build-fuzz/corpus/$name regressions=fuzz/regressions/$name log=build-fuzz/${1%_fuzz}.log
  mkdir -p "$corpus" "$regressions"
  before=$(date +%s.%N)
  set +e
  TIMEFORMAT='%U %S'
  { time "build-fuzz/$target" -max_total_time="$seconds" -timeout=300 -report_slow_units=300 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$regressions/" \
    "$corpus" $(seeds_of "$target") "$regressions" >"$log" 2>&1; } 2>"build-fuzz/$name.time"
  rc=$?
  set -e
  read -r user sys <"build-fuzz/$name.time"
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
  wall=$(awk -v b="$before" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - b }')
  {
    echo "fuzz $name: ${runs:-0} runs, ${cpu} s CPU, ${wall} s wall, exit $rc"
    if [ "$rc" != 0 ]; then
      echo "--- $log (tail) ---"
      tail -n 40 "$log"
    fi
  } >"build-fuzz/$name.summary"
  return "$rc"
}

# As many targets at once as there are processors, each for its whole time.
status=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
for target in "${targets[@]}"; do cat "build-fuzz/${target%_fuzz}.summary"; done
exit $status
