// Decoded pictures: 8-bit RGBA pixels, top row first, as the textures of materials, the
// sprite and the bitmap fonts hold them. Decodes JPEG, GIF (first frame), PNG and BMP from
// memory with stb_image.
//
// A built-in picture keeps only its encoded bytes (they live in the program anyway) and is
// decoded when its pixels are first asked for; once the renderer has made a texture of it,
// it takes the pixels away again (TakePixels), so a picture held by the scene costs no
// memory of its own. Pictures made from pixels keep them.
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
  // Decoded on demand from `encoded`, which must outlive the picture. Nothing when stb_image
  // cannot read the bytes' header.
  static std::shared_ptr<TGLPicture> FromEncoded(std::span<const unsigned char> encoded);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width * Height * 4 bytes, the top row first (decoded now if need be).
  const std::vector<std::uint8_t>& Rgba() const;
  std::vector<std::uint8_t>& Rgba();
  const std::uint8_t* Pixel(int x, int y) const { return &Rgba()[(y * width_ + x) * 4]; }
  // The pixels to make a texture of: taken away from a picture that can decode them again,
  // a copy from any other.
  std::vector<std::uint8_t> TakePixels() const;
  bool Decoded() const { return !rgba_.empty(); }
  // Unique for the life of the program: the renderer caches its textures by it.
  std::uint64_t Serial() const { return serial_; }

 private:
  TGLPicture(int width, int height, std::span<const unsigned char> encoded);

  int width_;
  int height_;
  mutable std::vector<std::uint8_t> rgba_;
  std::span<const unsigned char> encoded_;  // empty: rgba_ is the only copy
  std::uint64_t serial_;
};

// Nothing when the bytes are no picture stb_image can read.
std::shared_ptr<TGLPicture> DecodePicture(std::span<const unsigned char> bytes);

// The built-in picture of this name (resources/pictures), decoded; nothing when missing.
std::shared_ptr<TGLPicture> LoadBuiltInPicture(const char* name);

}  // namespace gd
