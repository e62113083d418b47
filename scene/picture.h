// Decoded pictures: 8-bit RGBA pixels, top row first, as the textures of materials, the
// sprite and the bitmap fonts hold them. Decodes JPEG, GIF (first frame), PNG and BMP from
// memory with stb_image.
//
// Not here: uploading to OpenGL (scene/gl_renderer), resizing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gd {

class TGLPicture {
 public:
  TGLPicture(int width, int height, std::vector<std::uint8_t> rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width * Height * 4 bytes, the top row first.
  const std::vector<std::uint8_t>& Rgba() const { return rgba_; }
  std::vector<std::uint8_t>& Rgba() { return rgba_; }
  const std::uint8_t* Pixel(int x, int y) const { return &rgba_[(y * width_ + x) * 4]; }
  // Unique for the life of the program: the renderer caches its textures by it.
  std::uint64_t Serial() const { return serial_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  std::uint64_t serial_;
};

// Nothing when the bytes are no picture stb_image can read.
std::shared_ptr<TGLPicture> DecodePicture(std::span<const unsigned char> bytes);

// The built-in picture of this name (resources/pictures), decoded; nothing when missing.
std::shared_ptr<TGLPicture> LoadBuiltInPicture(const char* name);

}  // namespace gd
