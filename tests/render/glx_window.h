// A small X window with a double-buffered legacy GL context for the render tests, and a
// read-back of what was drawn. Needs DISPLAY (an Xvfb with GLX serves). Xlib stays in the
// .cpp: its macros (None, CurrentTime, ...) would clash with scene names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace gd::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool IsBlack() const { return r == 0 && g == 0 && b == 0; }
};

class GlxWindow {
 public:
  // Throws std::runtime_error when there is no display or no suitable GL visual.
  GlxWindow(int width, int height);
  ~GlxWindow();
  GlxWindow(const GlxWindow&) = delete;
  GlxWindow& operator=(const GlxWindow&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes this window's context the current one (tests may hold several windows).
  void MakeCurrent();
  // Reads the back buffer (what the last frame drew, before any swap).
  void ReadBack();
  // A pixel of the last read-back, in window coordinates from the top-left corner.
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &pixels_[((height_ - 1 - y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
  }

 private:
  struct Native;
  int width_, height_;
  std::unique_ptr<Native> native_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace gd::test
