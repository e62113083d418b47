/*
 * Maps character codes to glyph cells and turns a text into positioned glyph quads. The ranges
 * fill the code table, LayoutText asks it for each drawable code, and CellLeft and CellTop locate
 * the resulting glyph number in the picture. LayoutText itself never reads the picture.
 */
#include "scene/bitmap_font.h"

#include <algorithm>
#include <cstring>

namespace gd {
namespace {

constexpr char kLineBreak = 13;

// Control codes draw nothing; CR never gets here, lines are split at it first.
bool IsSilent(std::uint8_t code) {
  return code < 32;
}

int LineCount(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), kLineBreak));
}

}  // namespace

TGLBitmapFont::TGLBitmapFont() {
  table_.fill(-1);
}

bool TGLBitmapFont::LoadGlyphs(std::span<const unsigned char> bytes) {
  std::shared_ptr<TGLPicture> picture = DecodePicture(bytes);
  SetGlyphs(picture);
  return picture != nullptr;
}

void TGLBitmapFont::SetGlyphs(std::shared_ptr<TGLPicture> picture) {
  if (picture && picture->Width() > 0 && picture->Height() > 0) {
    std::uint8_t key[3];
    std::memcpy(key, picture->Pixel(0, 0), 3);
    std::vector<std::uint8_t>& rgba = picture->Rgba();
    // Only the three colour bytes are compared; whatever alpha the picture came with is replaced
    // by 0 or 255.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      rgba[i + 3] = std::memcmp(&rgba[i], key, 3) == 0 ? 0 : 255;
    }
  }
  glyphs_ = std::move(picture);
}

void TGLBitmapFont::AddRange(std::uint8_t start, std::uint8_t stop, int start_glyph) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never pass a stop of
  // 255.
  for (int code = start; code <= stop; ++code) {
    table_[code] = static_cast<std::int16_t>(start_glyph + (code - start));
  }
}

void TGLBitmapFont::ClearRanges() {
  table_.fill(-1);
}

int TGLBitmapFont::CellsPerRow() const {
  const int width = glyphs_ ? glyphs_->Width() : 0;
  // The last column needs no gap after it, so one interval is added to the width: 33 pixels with
  // 16-pixel cells and interval 1 give 34 / 17 = 2 columns. The minimum of 1 keeps CellLeft and
  // CellTop from dividing by zero.
  return std::max(1, (width + GlyphsIntervalX) / (CharWidth + GlyphsIntervalX));
}

int TGLBitmapFont::CellLeft(int glyph) const {
  return glyph % CellsPerRow() * (CharWidth + GlyphsIntervalX);
}

int TGLBitmapFont::CellTop(int glyph) const {
  return glyph / CellsPerRow() * (CharHeight + GlyphsIntervalY);
}

int LineWidth(const TGLBitmapFont& font, std::string_view line) {
  const auto cells = std::count_if(line.begin(), line.end(),
                                   [](char c) { return !IsSilent(static_cast<std::uint8_t>(c)); });
  return static_cast<int>(cells) * (font.CharWidth + font.HSpace) - font.HSpace;
}

void LayoutText(const TGLBitmapFont& font, std::string_view text, int x, int y,
                TAlignment alignment, TTextLayout layout, std::vector<TGlyphQuad>& quads) {
  quads.clear();
  const int line_step = font.CharHeight + font.VSpace;
  int top = y;
  // Two lines of height 16 with VSpace 1 take 2 * 17 - 1 = 33 pixels, so the first starts at y -
  // 33.
  if (layout == TTextLayout::tlBottom) top = y - (LineCount(text) * line_step - font.VSpace);

  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(kLineBreak, start), text.size());
    const std::string_view line = text.substr(start, end - start);
    int pen = alignment == TAlignment::taRightJustify ? x - LineWidth(font, line) : x;
    for (char ch : line) {
      const auto code = static_cast<std::uint8_t>(ch);
      if (IsSilent(code)) continue;
      if (code == ' ') {
        pen += font.CharWidth;
        continue;
      }
      const int glyph = font.GlyphIndex(code);
      if (glyph >= 0) quads.push_back({pen, top, glyph});
      pen += font.CharWidth + font.HSpace;
    }
    // A text ending in CR still gets a last, empty line, which agrees with LineCount.
    if (end == text.size()) break;
    start = end + 1;
    top += line_step;
  }
}

}  // namespace gd
