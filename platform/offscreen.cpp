#include "platform/offscreen.h"

// <GL/gl.h> of Windows needs two macros that otherwise come with <windows.h>.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#endif
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace gd {

void OffscreenGl::ReadRgb(std::span<std::uint8_t> rgb) {
  const std::size_t row = static_cast<std::size_t>(width_) * 3;
  if (rgb.size() < row * static_cast<std::size_t>(height_)) return;
  MakeCurrent();
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  // GL's rows run bottom up.
  std::uint8_t* top = rgb.data();
  std::uint8_t* bottom = rgb.data() + row * static_cast<std::size_t>(height_ - 1);
  for (; top < bottom; top += row, bottom -= row) std::swap_ranges(top, top + row, bottom);
}

}  // namespace gd
