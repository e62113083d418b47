// Flat 2D drawing over a window in window pixels (top-left origin), for what a dialog
// draws itself where the system gives it no controls: filled and dotted rectangles, lines
// and text pictures (white with coverage as alpha, tinted when drawn). Uses the GL
// context that is current; keeps a texture per picture, by its serial.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/picture.h"
#include "scene/vector_math.h"

namespace gd {

class GLOverlay {
 public:
  // Sets up the projection for a window of this size in pixels, drawn in units of `scale`
  // pixels (a window at twice the pixels draws the same picture sharper); End puts GL back.
  // Pictures hold `scale` pixels per unit.
  void Begin(int window_width, int window_height, int scale = 1);
  void End();

  // Draws from now on only inside this rectangle (until the next Clip or End).
  void Clip(int x, int y, int width, int height);

  void FillRect(int x, int y, int width, int height, const Color4& colour);
  // A one-pixel frame of alternate dots, as a keyboard focus mark is drawn.
  void DottedRect(int x, int y, int width, int height, const Color4& colour);
  void Line(int x0, int y0, int x1, int y1, const Color4& colour);
  void DrawPicture(int x, int y, const TGLPicture& picture, const Color4& tint);

  // Deletes the textures; the context must be current.
  void ReleaseResources();

 private:
  struct Entry {
    std::uint64_t serial;
    unsigned texture;
    int width, height;  // of the texture, powers of two
  };
  const Entry& TextureFor(const TGLPicture& picture);
  std::vector<Entry> textures_;
  int window_height_ = 0;
  int scale_ = 1;
};

}  // namespace gd
