// One monitor of the desktop. Free of system headers, so platform code that includes
// Xlib or windows.h can use it.
#pragma once

#include <cstdint>

namespace gd {

// A monitor in screen pixels, with its resolution in dots per inch. On Wayland the
// position is in the compositor's layout and the size in the output's own pixels.
struct Monitor {
  int x = 0, y = 0, width = 0, height = 0;
  int dpi = 96;
  bool primary = false;
  std::uint32_t id = 0;  // the system's name for it where monitors come and go; 0: none
  bool operator==(const Monitor&) const = default;
};

}  // namespace gd
