// Bitmap fonts and the layout of overlay texts.
//
// A TGLBitmapFont is a glyph picture cut into equal cells plus character ranges. The ranges
// fill a table of 256 codes in the order they are added, each giving StartASCII..StopASCII
// the glyphs StartGlyphIdx, StartGlyphIdx + 1, ...; a later range overwrites an earlier one.
// Glyph g lies in column g mod N, row g div N, with N = (picture width + GlyphsIntervalX)
// div (CharWidth + GlyphsIntervalX). Pixels of the picture's top-left colour are transparent,
// every other pixel opaque.
//
// LayoutText places a text's glyphs in window pixels (y downwards):
//   - lines split at CR (13); codes 0..31 other than 13 draw nothing and do not move the pen;
//   - a space advances CharWidth; every code from 33 up advances CharWidth + HSpace and draws
//     its cell when a range maps it (an unmapped code leaves its cell blank);
//   - a line is n * (CharWidth + HSpace) - HSpace wide, n counting its spaces and glyph
//     codes; the block is lines * (CharHeight + VSpace) - VSpace high;
//   - taLeftJustify starts each line at x, taRightJustify ends it at x; tlTop puts the top of
//     the first line at y, tlBottom the bottom of the last line.
//
// Not here: drawing (scene/gl_renderer), kerning, proportional widths.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "scene/objects.h"
#include "scene/picture.h"

namespace gd {

class TGLBitmapFont {
 public:
  TGLBitmapFont();

  int CharWidth = 16;
  int CharHeight = 16;
  int GlyphsIntervalX = 1;
  int GlyphsIntervalY = 1;
  int HSpace = 1;
  int VSpace = 1;

  // The glyph picture; its top-left pixel's colour becomes transparent. False (and no
  // glyph picture) when the bytes cannot be decoded.
  bool LoadGlyphs(std::span<const unsigned char> bytes);
  // Takes the picture over: its alpha is rewritten in place by the same rule.
  void SetGlyphs(std::shared_ptr<TGLPicture> picture);
  const std::shared_ptr<const TGLPicture>& Glyphs() const { return glyphs_; }

  // Codes start..stop (Windows-1251) take glyphs start_glyph, start_glyph + 1, ...
  void AddRange(std::uint8_t start, std::uint8_t stop, int start_glyph);
  void ClearRanges();
  // The glyph of a code, or -1 when no range maps it.
  int GlyphIndex(std::uint8_t code) const { return table_[code]; }

  int CellsPerRow() const;
  // Top-left pixel of glyph g's cell in the glyph picture.
  int CellLeft(int glyph) const;
  int CellTop(int glyph) const;

 private:
  std::shared_ptr<const TGLPicture> glyphs_;
  std::array<std::int16_t, 256> table_;
};

// One glyph to draw: its cell's top-left pixel in the window and its glyph number.
struct TGlyphQuad {
  int x = 0;
  int y = 0;
  int glyph = 0;
  bool operator==(const TGlyphQuad&) const = default;
};

// Replaces `quads` with the glyphs of `text` (capacity is kept: no allocation once it has
// grown to the longest text).
void LayoutText(const TGLBitmapFont& font, std::string_view text, int x, int y,
                TAlignment alignment, TTextLayout layout, std::vector<TGlyphQuad>& quads);

// Width in pixels of one line (no CR in it) as the layout counts it.
int LineWidth(const TGLBitmapFont& font, std::string_view line);

}  // namespace gd
