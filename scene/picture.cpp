/*
 * A picture is made either from pixels or from encoded bytes, and an empty rgba_ beside non-empty
 * encoded_ means not decoded yet. Rgba fills the buffer on demand and TakePixels empties it again,
 * so the two can alternate as often as needed.
 */
#include "scene/picture.h"

#include <atomic>
#include <climits>
#include <utility>

#include "resources/resources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace gd {
namespace {

std::uint64_t NextSerial() {
  // Atomic, so pictures made on different threads still get distinct numbers.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

TGLPicture::TGLPicture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)), serial_(NextSerial()) {
  // Pads with zeros or trims, so that Pixel's indexing matches the stated size.
  rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
}

TGLPicture::TGLPicture(int width, int height, std::span<const unsigned char> encoded)
    : width_(width), height_(height), encoded_(encoded), serial_(NextSerial()) {}

std::shared_ptr<TGLPicture> TGLPicture::FromEncoded(std::span<const unsigned char> encoded) {
  int w = 0, h = 0, channels = 0;
  // stb_image takes the length as an int, hence the upper limit. Only the header is read here, for
  // the size.
  if (encoded.empty() || encoded.size() > INT_MAX ||
      !stbi_info_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &channels))
    return nullptr;
  return std::shared_ptr<TGLPicture>(new TGLPicture(w, h, encoded));
}

const std::vector<std::uint8_t>& TGLPicture::Rgba() const {
  if (rgba_.empty() && !encoded_.empty()) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(encoded_.data(), static_cast<int>(encoded_.size()), &w,
                                            &h, &channels, 4);
    // The size must match the header's, since Width and Height have already been given out.
    if (pixels != nullptr && w == width_ && h == height_)
      rgba_.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);  // unreadable: transparent
  }
  return rgba_;
}

std::vector<std::uint8_t>& TGLPicture::Rgba() {
  // as_const selects the const overload; without it this would call itself.
  return const_cast<std::vector<std::uint8_t>&>(std::as_const(*this).Rgba());
}

std::vector<std::uint8_t> TGLPicture::TakePixels() const {
  if (encoded_.empty()) return Rgba();
  // Decodes if need be, then the swap leaves rgba_ empty, so the next Rgba call decodes afresh.
  // Changes made through the non-const Rgba are lost with it.
  Rgba();
  std::vector<std::uint8_t> pixels;
  pixels.swap(rgba_);
  return pixels;
}

std::shared_ptr<TGLPicture> DecodePicture(std::span<const unsigned char> bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the source's channel count.
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return std::make_shared<TGLPicture>(w, h, std::move(rgba));
}

std::shared_ptr<TGLPicture> LoadBuiltInPicture(const char* name) {
  const auto bytes = resources::Find("picture", name);
  // The picture keeps a view of these bytes and comes back undecoded.
  return bytes ? TGLPicture::FromEncoded(*bytes) : nullptr;
}

}  // namespace gd
