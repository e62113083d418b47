// Glyph outlines and small text bitmaps from the system's fonts.
//
// Outlines come in em units (the em square is 1 unit), y upwards, the glyph's origin on
// the baseline at its left: FreeType through fontconfig on Linux, GetGlyphOutlineW on
// Windows. A contour is closed; its points are on the curve, or control points of a
// quadratic (two quadratic controls in a row imply an on-curve point midway, as in
// TrueType) or of a cubic curve (two cubic controls between two on-curve points).
//
// Text bitmaps (Linux only; Windows draws its text with its own controls) hold 8-bit
// coverage, rows from the top.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gd {

struct OutlinePoint {
  enum Kind : std::uint8_t { kOn, kQuadratic, kCubic };
  float x = 0, y = 0;
  Kind kind = kOn;
};

struct GlyphOutline {
  std::vector<std::vector<OutlinePoint>> contours;
  float advance = 0;  // to the next glyph's origin, em units
};

class OutlineFont {
 public:
  virtual ~OutlineFont() = default;
  // Nothing when the font has no glyph for the character.
  virtual std::optional<GlyphOutline> Glyph(char32_t character) = 0;
  // The family the system actually gave, e.g. "Liberation Sans" for "Arial".
  virtual std::string FamilyName() const = 0;
};

// The system's font for `family`, or a stand-in of the same metrics; nothing when the
// system has no scalable font at all (the reason is then in `error`).
std::unique_ptr<OutlineFont> OpenOutlineFont(std::string_view family, std::string& error);

struct TextBitmap {
  int width = 0, height = 0;
  int baseline = 0;  // rows from the top to the baseline
  std::vector<std::uint8_t> coverage;
};

// `text` (UTF-8) drawn in `family` with an em of `pixel_height` pixels, hinted as the
// system hints small text. Nothing where the system does not offer it.
std::optional<TextBitmap> RasterizeText(std::string_view family, int pixel_height,
                                        std::string_view text);

// The advance in pixels of each character of `text` (one entry per UTF-8 character), as
// RasterizeText lays them out: glyph after glyph, no kerning, so a text's bitmap is as wide
// as the sum of its characters' advances. Each character's glyph is loaded once per face
// and size. Nothing where RasterizeText gives nothing.
std::optional<std::vector<int>> MeasureText(std::string_view family, int pixel_height,
                                            std::string_view text);

// The family the system gives for text asked in `family` (e.g. "DejaVu Sans" for "MS Sans
// Serif"); empty where RasterizeText gives nothing.
std::string TextFamilyName(std::string_view family);

}  // namespace gd
