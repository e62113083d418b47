# Helpers for the end-to-end tests: each test script sources this with the program's path
# as $1, gets a fresh log file and a private X display, and fails with a message.
set -euo pipefail

PROGRAM=$(realpath "$1")
WORK=$(mktemp -d /tmp/gd-e2e.XXXXXX)
export GLIMMERDRIFT_LOG=$WORK/log
export GLIMMERDRIFT_NO_DIALOGS=1
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/run
export XDG_DATA_HOME=$WORK/data  # the user's own molecules: none unless a test puts some
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # What has not ended 5 s after SIGTERM (a compositor stuck on its way out) is killed, so a
  # test never hangs at its end.
  (
    sleep 5
    for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  ) </dev/null >/dev/null 2>&1 &  # holding no pipe of the test's, it keeps no reader waiting
  local watchdog=$!
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  kill "$watchdog" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- log ---" >&2
  cat "$GLIMMERDRIFT_LOG" >&2 2>/dev/null || true
  exit 1
}

# A private virtual screen, so tests never share a display.
start_display() {
  local n
  for n in $(seq 110 160); do
    [ -e "/tmp/.X${n}-lock" ] && continue
    Xvfb ":$n" -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    PIDS+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  done
  fail "no virtual display could be started"
}

# Waits up to $2 seconds (default 10) for the log to hold a line matching $1.
wait_log() {
  local deadline=$((SECONDS + ${2:-10}))
  until grep -q -- "$1" "$GLIMMERDRIFT_LOG" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "no log line matching '$1'"
    sleep 0.05
  done
}

# Waits up to $3 seconds (default 20) for the log to hold $2 lines matching $1.
wait_count() {
  local deadline=$((SECONDS + ${3:-20}))
  until [ "$(grep -c -- "$1" "$GLIMMERDRIFT_LOG" 2>/dev/null)" -ge "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "fewer than $2 log lines matching '$1'"
    sleep 0.05
  done
}

# Waits up to $2 seconds for process $1 to end and sets EXIT_CODE; fails if it does not.
wait_exit() {
  local deadline=$((SECONDS + ${2:-10}))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "process $1 did not end"
    sleep 0.05
  done
  set +e
  wait "$1"
  EXIT_CODE=$?
  set -e
}

still_running() {
  kill -0 "$1" 2>/dev/null
}

# The X server's screen-saver timeout, as xset reports it.
saver_timeout() {
  xset q | awk '/timeout:/ {print $2; exit}'
}

start_saver() {
  "$PROGRAM" "$@" >>"$WORK/out" 2>&1 &
  SAVER=$!
  PIDS+=($SAVER)
}

# Per cent of a core the process $1 used over $2 seconds.
cpu_percent() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$1/stat")
  sleep "$2"
  after=$(awk '{print $14 + $15}' "/proc/$1/stat")
  awk -v d=$((after - before)) -v t="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.1f\n", 100 * d / t / s }'
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# A system bus of the test's own, where anyone may own any name (for stand-ins of the
# system's services); DBUS_SYSTEM_BUS_ADDRESS points at it.
start_system_bus() {
  cat >"$WORK/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$WORK/system_bus</listen>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
<allow receive_sender="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$WORK/system.conf" --nofork --nopidfile >"$WORK/system.log" 2>&1 &
  PIDS+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$WORK/system_bus
  for _ in $(seq 50); do [ -S "$WORK/system_bus" ] && return 0; sleep 0.1; done
  fail "the test's system bus did not start: $(cat "$WORK/system.log")"
}
