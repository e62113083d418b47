// One monitor of the desktop. Free of system headers, so platform code that includes
// Xlib or windows.h can use it.
#pragma once

namespace gd {

// A monitor in screen pixels, with its resolution in dots per inch.
struct Monitor {
  int x = 0, y = 0, width = 0, height = 0;
  int dpi = 96;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

}  // namespace gd
