/*
 * Draws flat shapes and pictures in immediate mode over whatever the current GL context holds.
 * Begin saves the attributes and both matrices and loads a projection in units, so the drawing
 * calls belong between Begin and End. Clip and DrawPicture work from the window height and scale
 * that Begin stored. DrawPicture gets its texture from TextureFor, which uploads a picture on
 * first use and finds it by serial after that, until ReleaseResources deletes the textures.
 */
#include "scene/gl_overlay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "scene/gl.h"

namespace gd {
namespace {

// Smallest power of two not below n: 5 gives 8, 8 stays 8, and 0 gives 1.
int PowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

void GLOverlay::Begin(int window_width, int window_height, int scale) {
  window_height_ = window_height;
  // At least 1, because the projection and DrawPicture divide by it.
  scale_ = std::max(scale, 1);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, window_width, window_height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPointSize(static_cast<float>(scale_));
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom and top are swapped so that y grows downwards. An 800 by 600 window at scale 2 spans
  // 400 by 300 units.
  glOrtho(0, static_cast<double>(window_width) / scale_,
          static_cast<double>(window_height) / scale_, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void GLOverlay::End() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Popped last, so that the matrix mode Begin found comes back too.
  glPopAttrib();
}

void GLOverlay::Clip(int x, int y, int width, int height) {
  glEnable(GL_SCISSOR_TEST);  // End's attribute pop turns it off again
  // GL measures the scissor in pixels from the bottom left. In a window 600 high at scale 2, y 10
  // and height 20 put the lower edge at 600 - 60 = 540. A negative size would be a GL error, so it
  // becomes empty.
  glScissor(x * scale_, window_height_ - (y + height) * scale_, std::max(width, 0) * scale_,
            std::max(height, 0) * scale_);
}

void GLOverlay::FillRect(int x, int y, int width, int height, const Color4& c) {
  glColor4f(c.r, c.g, c.b, c.a);
  glRecti(x, y, x + width, y + height);
}

void GLOverlay::DottedRect(int x, int y, int width, int height, const Color4& c) {
  glColor4f(c.r, c.g, c.b, c.a);
  glBegin(GL_POINTS);
  // Every other pixel along the frame, pixel centres at +0.5.
  for (int i = 0; i < width; i += 2) {
    glVertex2f(x + i + 0.5f, y + 0.5f);
    glVertex2f(x + i + 0.5f, y + height - 0.5f);
  }
  for (int j = 0; j < height; j += 2) {
    glVertex2f(x + 0.5f, y + j + 0.5f);
    glVertex2f(x + width - 0.5f, y + j + 0.5f);
  }
  glEnd();
}

void GLOverlay::Line(int x0, int y0, int x1, int y1, const Color4& c) {
  // A row or column of pixels: filled as a rectangle, so ends are exact.
  const int left = std::min(x0, x1), top = std::min(y0, y1);
  // Both end pixels count: x from 3 to 7 fills five columns.
  FillRect(left, top, std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1, c);
}

void GLOverlay::DrawPicture(int x, int y, const TGLPicture& picture, const Color4& tint) {
  const Entry& e = TextureFor(picture);
  // The share of the padded texture that the picture fills: 100 texels of 128 give 0.78125.
  const float s = static_cast<float>(picture.Width()) / e.width;
  const float t = static_cast<float>(picture.Height()) / e.height;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(tint.r, tint.g, tint.b, tint.a);
  // Picture pixels to units: 100 pixels at scale 2 cover 50 units, which are 100 window pixels
  // again, one texel each.
  const float w = static_cast<float>(picture.Width()) / scale_;
  const float h = static_cast<float>(picture.Height()) / scale_;
  glBegin(GL_QUADS);
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  glTexCoord2f(0, 0);
  glVertex2f(left, top);
  glTexCoord2f(0, t);
  glVertex2f(left, top + h);
  glTexCoord2f(s, t);
  glVertex2f(left + w, top + h);
  glTexCoord2f(s, 0);
  glVertex2f(left + w, top);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// The reference points into textures_, so it holds only until the next upload or release.
const GLOverlay::Entry& GLOverlay::TextureFor(const TGLPicture& picture) {
  for (const Entry& e : textures_)
    if (e.serial == picture.Serial()) return e;
  // Padded, never resized: text keeps its pixels. Row 0 of the texture is the top row.
  const int tw = PowerOfTwo(picture.Width()), th = PowerOfTwo(picture.Height());
  // Zero-filled, so the padding is transparent.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(tw) * th * 4, 0);
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * tw * 4], picture.Pixel(0, y),
                static_cast<std::size_t>(picture.Width()) * 4);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  textures_.push_back({picture.Serial(), name, tw, th});
  return textures_.back();
}

void GLOverlay::ReleaseResources() {
  for (const Entry& e : textures_) glDeleteTextures(1, &e.texture);
  textures_.clear();
}

}  // namespace gd
