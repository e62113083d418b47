# Helpers for the idle watcher's tests (sourced after lib.sh, and after
# wayland/compositor.sh where that is used).

now() { date +%s.%N; }
starts() { grep -c "^idle: starting saver" "$GLIMMERDRIFT_LOG" || true; }

# Whether at least $2 seconds passed since the time $1. The test sees a log line a little
# after it is written, more so on a loaded machine: the bounds leave room for that.
waited_since() { awk -v now="$(now)" -v then="$1" -v least="$2" 'BEGIN { exit !(now - then >= least) }'; }


# A second watcher for display $1, run by the command that follows (the program when none
# is given), says so and ends with its own code, 4.
second_watcher_refused() {
  local display=$1 code
  shift
  set +e
  "${@:-$PROGRAM}" --watch-idle >"$WORK/second" 2>&1
  code=$?
  set -e
  [ "$code" = 4 ] || fail "a second watcher ended with $code"
  grep -q "another idle watcher already runs for this session (display $display)" "$WORK/second" ||
    fail "the second watcher did not say why: $(cat "$WORK/second")"
}
