#!/usr/bin/env bash
# Fails when a layer includes one above it: platform/ is the bottom, scene/ sits on it, and
# the saver's own folders on both; only platform/win32, platform/x11 and platform/wayland
# see the system's window headers.
# Inside platform/ on Linux: posix/ is the ground and knows neither backend; x11/ and
# wayland/ stand on it side by side and never include each other; linux/ above them, the
# chooser, is the only place that includes both.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
check() {  # pattern of forbidden includes, what, the checked ones' name, their folders or files
  local pattern=$1 what=$2 where=$3 hits
  shift 3
  hits=$(grep -rnE "^#include [<\"]($pattern)" "$@" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "$where must not include $what:"
    echo "$hits"
    status=1
  fi
}
window_headers='windows\.h|X11/|GL/glx\.h|wayland-|EGL/|xkbcommon/|.*-client-protocol\.h'
check 'molecules/|display/|app/|settings/|scene/|resources/' 'the layers above it' platform platform
check 'molecules/|display/|app/|settings/' 'the saver above it' scene scene
for layer in scene molecules display app settings resources; do
  check "$window_headers" "a system's window headers" "$layer" "$layer"
done

check 'platform/(posix|x11|wayland|linux|win32)/' 'a system folder' 'the portable platform' \
  platform/*.h platform/*.cpp platform/headless
check 'platform/(x11|wayland|linux|win32)/|X11/|GL/glx\.h|wayland-|EGL/|.*-client-protocol\.h' \
  'a backend or its headers' platform/posix platform/posix
check 'platform/(wayland|linux|win32)/|wayland-|.*-client-protocol\.h' \
  'the Wayland backend or the chooser above' platform/x11 platform/x11
check 'platform/(x11|linux|win32)/|X11/|GL/glx\.h' 'the X11 backend or the chooser above' \
  platform/wayland platform/wayland
check 'platform/(posix|x11|wayland|linux)/' 'a Linux folder' platform/win32 platform/win32

# The chooser is the only place that knows both Linux backends.
both=$(grep -rlE '^#include "platform/x11/' platform app tests fuzz --include='*.h' \
  --include='*.cpp' | xargs -r grep -lE '^#include "platform/wayland/' |
  grep -v '^platform/linux/' || true)
if [ -n "$both" ]; then
  echo "only platform/linux/ may include both platform/x11/ and platform/wayland/:"
  echo "$both"
  status=1
fi
[ $status = 0 ] && echo "layers: ok"
exit $status
