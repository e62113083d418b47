# Sourced by the GNOME tests, after lib.sh and start_system_bus (the shell needs a system
# bus): start_gnome_shell WxH... starts Debian's gnome-shell headless with one virtual
# monitor per size, waits until it answers on the session bus and points WAYLAND_DISPLAY at
# it; it skips the test (77) where the shell cannot start.
#
# Now and then the shell deadlocks as it starts: outside a systemd session it forks a child
# to launch the input method daemon, and that child runs JavaScript before exec, which can
# wait for ever on a lock another thread held at the fork. A shell that has not answered
# after 30 s is killed with that child and started again, at most three times.
start_gnome_shell() {
  local monitors=() size attempt
  for size in "$@"; do monitors+=(--virtual-monitor "$size"); done
  for attempt in 1 2 3; do
    GNOME_SOCKET=gd-gnome-$$-$attempt
    gnome-shell --headless --wayland --no-x11 --wayland-display "$GNOME_SOCKET" "${monitors[@]}" \
      >"$WORK/shell.log" 2>&1 &
    GNOME_SHELL=$!
    PIDS+=($GNOME_SHELL)
    if gnome_shell_answers 30; then
      export WAYLAND_DISPLAY=$GNOME_SOCKET
      return 0
    fi
    if [ ! -S "$XDG_RUNTIME_DIR/$GNOME_SOCKET" ]; then
      echo "SKIP: gnome-shell did not start: $(tail -3 "$WORK/shell.log")"
      exit 77
    fi
    echo "NOTE: gnome-shell did not answer within 30 s (start $attempt); starting it again" >&2
    # Its stuck child keeps the shell's signal handlers: only SIGKILL ends it.
    pkill -KILL -P "$GNOME_SHELL" 2>/dev/null || true
    kill -KILL "$GNOME_SHELL" 2>/dev/null || true
    wait "$GNOME_SHELL" 2>/dev/null || true
  done
  fail "gnome-shell started but never answered on the session bus: $(tail -3 "$WORK/shell.log")"
}

# Whether the shell answers on the session bus within $1 seconds.
gnome_shell_answers() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ]; do
    gdbus call --timeout 2 --session -d org.gnome.Shell -o /org/gnome/Shell \
      -m org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion >/dev/null 2>&1 &&
      return 0
    sleep 0.1
  done
  return 1
}
