/*
 * Checks how a bitmap font maps character codes to grid cells and how text is laid out as quads of
 * position and glyph number. Two helper fonts share one set of code ranges: a small one with an
 * empty pixel buffer, used for mapping and layout, and a large one with the real built-in picture,
 * which the transparency test reads. A code becomes a glyph number, the grid turns that number
 * into a pixel corner, and LayoutText places the quads from the cell size and alignment. Expected
 * positions are worked out by hand from the cell sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/bitmap_font.h"

namespace gd {
namespace {

// The ranges of the saver's two visible fonts, in their order.
void AddSaverRanges(TGLBitmapFont& font) {
  font.AddRange(192, 223, 60);
  font.AddRange(224, 255, 60);
  font.AddRange('a', 'z', 33);
  font.AddRange('A', 'Z', 33);
  // This range covers the capitals again but agrees with the one above: 'A' is 65 - 32 = 33 either
  // way. Lower case shares those cells, as 'a' also starts at 33.
  font.AddRange(' ', 'Z', 0);
  font.AddRange(184, 184, 92);
  font.AddRange(168, 168, 92);
}

// BitmapFont2: 16 x 18 cells on a 320 x 90 picture, no gaps.
TGLBitmapFont SmallFont() {
  TGLBitmapFont font;
  // 320 / 16 gives 20 cells a row and 90 / 18 gives 5 rows, so the highest glyph in use, 92, still
  // fits in the 100 cells.
  font.SetGlyphs(std::make_shared<TGLPicture>(320, 90, std::vector<std::uint8_t>{}));
  font.CharWidth = 16;
  font.CharHeight = 18;
  font.GlyphsIntervalX = font.GlyphsIntervalY = 0;
  AddSaverRanges(font);
  return font;
}

// BitmapFont3 from the built-in glyph picture: 32 x 32 cells.
TGLBitmapFont LargeFont() {
  TGLBitmapFont font;
  font.SetGlyphs(LoadBuiltInPicture("font3"));
  font.CharWidth = font.CharHeight = 32;
  font.GlyphsIntervalX = font.GlyphsIntervalY = 0;
  AddSaverRanges(font);
  return font;
}

TEST(BitmapFont, LaterRangesOverwriteEarlierOnes) {
  const TGLBitmapFont font = SmallFont();
  const struct {
    int code, glyph;
  } cases[] = {
      {' ', 0},  {'0', 16}, {'A', 33}, {'Z', 58}, {'a', 33}, {'z', 58}, {192, 60},
      {223, 91}, {224, 60}, {255, 91}, {212, 80}, {244, 80},  // Ф and ф
      {168, 92}, {184, 92}, {'[', -1}, {'~', -1}, {127, -1}, {0, -1},   {13, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(font.GlyphIndex(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
}

TEST(BitmapFont, CellsFollowTheGrid) {
  const TGLBitmapFont small = SmallFont();
  const TGLBitmapFont large = LargeFont();
  EXPECT_EQ(small.CellsPerRow(), 20);
  EXPECT_EQ(large.CellsPerRow(), 10);
  // Column is glyph modulo cells per row, row is the quotient. Small glyph 59 is row 2, column 19:
  // left 19 * 16 = 304, top 2 * 18 = 36.
  const struct {
    const TGLBitmapFont* font;
    int glyph, left, top;
  } cases[] = {
      {&small, 0, 0, 0},    {&small, 59, 304, 36},  {&small, 92, 192, 72},
      {&large, 80, 0, 256}, {&large, 59, 288, 160}, {&large, 92, 64, 288},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.font->CellLeft(c.glyph), c.left) << c.glyph;
    EXPECT_EQ(c.font->CellTop(c.glyph), c.top) << c.glyph;
  }
}

TEST(BitmapFont, GapsBetweenCellsCountInTheGrid) {
  TGLBitmapFont font;  // BitmapFont1's grid: 30 x 30 cells, one-pixel gaps, 248 wide
  font.SetGlyphs(std::make_shared<TGLPicture>(248, 248, std::vector<std::uint8_t>{}));
  font.CharWidth = font.CharHeight = 30;
  // The intervals keep their defaults here. Cell plus gap is 31 pixels and 8 * 31 = 248, so glyph
  // 9 is row 1, column 1, at 31, 31.
  EXPECT_EQ(font.CellsPerRow(), 8);
  EXPECT_EQ(font.CellLeft(9), 31);
  EXPECT_EQ(font.CellTop(9), 31);
}

// Counts the pixels of one cell whose alpha is not zero. The font needs a picture with real pixel
// data, and the glyph must be a mapped one, not -1.
int OpaquePixels(const TGLBitmapFont& font, int glyph) {
  int n = 0;
  for (int y = 0; y < font.CharHeight; ++y)
    for (int x = 0; x < font.CharWidth; ++x)
      n += font.Glyphs()->Pixel(font.CellLeft(glyph) + x, font.CellTop(glyph) + y)[3] != 0;
  return n;
}

TEST(BitmapFont, TopLeftColourIsTransparent) {
  const TGLBitmapFont font = LargeFont();
  // Stops the test here if the picture did not load, since the lines below dereference it.
  ASSERT_TRUE(font.Glyphs());
  EXPECT_EQ(font.Glyphs()->Pixel(0, 0)[3], 0);
  EXPECT_EQ(OpaquePixels(font, font.GlyphIndex(' ')), 0);
  EXPECT_EQ(OpaquePixels(font, font.GlyphIndex('@')), 0);  // an empty cell of this font
  EXPECT_GT(OpaquePixels(font, font.GlyphIndex('A')), 50);
  EXPECT_GT(OpaquePixels(font, 80), 50);  // the smiling face
}

std::vector<TGlyphQuad> Layout(const TGLBitmapFont& font, const std::string& text, int x, int y,
                               TAlignment alignment = TAlignment::taLeftJustify,
                               TTextLayout layout = TTextLayout::tlTop) {
  std::vector<TGlyphQuad> quads;
  LayoutText(font, text, x, y, alignment, layout, quads);
  return quads;
}

TEST(LayoutText, SpaceAdvancesOnlyTheCharWidth) {
  // The molecule name in the large font: capitals, the space an empty 32-pixel cell.
  const auto quads = Layout(LargeFont(), "cocaine hydrochloride", 8, 8);
  // 21 characters give 20 quads because the space emits none. A letter advances 32 + 1 pixels but
  // the space only 32, so 'H' starts at 8 + 7 * 33 + 32 = 271.
  ASSERT_EQ(quads.size(), 20u);
  EXPECT_EQ(quads[0], (TGlyphQuad{8, 8, 'C' - 32}));
  EXPECT_EQ(quads[6], (TGlyphQuad{8 + 6 * 33, 8, 'E' - 32}));
  EXPECT_EQ(quads[7], (TGlyphQuad{8 + 7 * 33 + 32, 8, 'H' - 32}));
}

TEST(LayoutText, FrameCounterEndsNinePixelsFromTheRightEdge) {
  const int width = 1024, height = 768;
  const TGLBitmapFont font = SmallFont();
  const auto quads = Layout(font, "59.8 FPS", width - 8, height - 8, TAlignment::taRightJustify,
                            TTextLayout::tlBottom);
  ASSERT_EQ(quads.size(), 7u);
  EXPECT_EQ(quads.back().x + font.CharWidth, width - 9);
  // The line width counts 8 characters at 17 less the last gap, 135, so the text starts at 1016 -
  // 135 = 881. The space advances 16 rather than 17, which leaves the last glyph ending at 1015,
  // one pixel short of the anchor.
  EXPECT_EQ(quads[0].x, width - 8 - (8 * 17 - 1));
  for (const auto& q : quads) EXPECT_EQ(q.y + font.CharHeight, height - 8);
}

TEST(LayoutText, LinesSplitAtCarriageReturnsAndOtherControlCodesAreSilent) {
  const TGLBitmapFont font = SmallFont();
  // As the help text: CR LF line ends, so every line after the first begins with a LF.
  const auto quads = Layout(font,
                            "\r\nA\x01"
                            "B\r\n\r\n->",
                            10, 50);
  // The leading CR ends an empty first line, so "AB" is on the second, one pitch of 18 + 1 down.
  // The code 1 between the letters takes no width.
  const std::vector<TGlyphQuad> expected = {
      {10, 50 + 19, 'A' - 32},
      {10 + 17, 50 + 19, 'B' - 32},
      {10, 50 + 3 * 19, '-' - 32},
      {10 + 17, 50 + 3 * 19, '>' - 32},
  };
  EXPECT_EQ(quads, expected);
}

TEST(LayoutText, UnmappedCodesKeepTheirCellBlank) {
  const TGLBitmapFont font = SmallFont();
  const auto quads = Layout(font, "A[%B", 0, 0);
  // '[' has no glyph, yet it advances a full 17 pixels without a quad, so '%' lands at 34.
  const std::vector<TGlyphQuad> expected = {
      {0, 0, 'A' - 32}, {2 * 17, 0, '%' - 32}, {3 * 17, 0, 'B' - 32}};
  EXPECT_EQ(quads, expected);
}

TEST(LayoutText, BottomLayoutPutsTheLastLineOnY) {
  const TGLBitmapFont font = SmallFont();
  const auto quads =
      Layout(font, "AB\rC", 100, 200, TAlignment::taRightJustify, TTextLayout::tlBottom);
  // Each line is right-aligned by its own width, 33 for "AB" and 16 for "C". The last line's cell
  // ends at y = 200 and the earlier line sits 19 pixels higher.
  const std::vector<TGlyphQuad> expected = {
      {100 - 33, 200 - 18 - 19, 'A' - 32},
      {100 - 16, 200 - 18 - 19, 'B' - 32},
      {100 - 16, 200 - 18, 'C' - 32},
  };
  EXPECT_EQ(quads, expected);
}

TEST(LayoutText, LineWidthCountsSpacesAndGlyphCodesOnly) {
  const TGLBitmapFont font = SmallFont();
  EXPECT_EQ(LineWidth(font, "AB"), 33);
  // Three characters at 17 less the final gap make 50; the space counts as a full 17 here, unlike
  // in the layout.
  EXPECT_EQ(LineWidth(font, "A B"), 50);
  EXPECT_EQ(LineWidth(font,
                      "\nA\x02"
                      "B"),
            33);
}

}  // namespace
}  // namespace gd
