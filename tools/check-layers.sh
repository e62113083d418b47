#!/usr/bin/env bash
# Fails when a layer includes one above it: platform/ is the bottom, scene/ sits on it, and
# the saver's own folders on both; only platform/win32, platform/x11 and platform/wayland
# see the system's window headers.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
check() {  # folder, pattern of forbidden includes, what
  local hits
  hits=$(grep -rnE "^#include [<\"]($2)" "$1" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "$1 must not include $3:"
    echo "$hits"
    status=1
  fi
}
check platform 'molecules/|display/|app/|settings/|scene/|resources/' 'the layers above it'
check scene 'molecules/|display/|app/|settings/' 'the saver above it'
for layer in scene molecules display app settings resources; do
  check "$layer" 'windows\.h|X11/|GL/glx\.h|wayland-|EGL/|xkbcommon/|.*-client-protocol\.h' \
    "a system's window headers"
done
[ $status = 0 ] && echo "layers: ok"
exit $status
