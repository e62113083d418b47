# Sourced by the GNOME tests, after lib.sh and start_system_bus (the shell needs a system
# bus): start_gnome_shell WxH... starts Debian's gnome-shell headless with one virtual
# monitor per size, waits until it answers on the session bus and points WAYLAND_DISPLAY at
# it; it skips the test (77) where the shell cannot start.
start_gnome_shell() {
  local monitors=() size
  for size in "$@"; do monitors+=(--virtual-monitor "$size"); done
  GNOME_SOCKET=gd-gnome-$$
  gnome-shell --headless --wayland --no-x11 --wayland-display "$GNOME_SOCKET" "${monitors[@]}" \
    >"$WORK/shell.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 150); do
    gdbus call --timeout 2 --session -d org.gnome.Shell -o /org/gnome/Shell \
      -m org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion >/dev/null 2>&1 && break
    sleep 0.1
  done
  if [ ! -S "$XDG_RUNTIME_DIR/$GNOME_SOCKET" ]; then
    echo "SKIP: gnome-shell did not start: $(tail -3 "$WORK/shell.log")"
    exit 77
  fi
  export WAYLAND_DISPLAY=$GNOME_SOCKET
}
