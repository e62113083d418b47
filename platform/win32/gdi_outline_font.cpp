// Glyph outlines through GDI's GetGlyphOutlineW: the font is made with an em of kEm
// device units, so the outlines come out at full design resolution and are scaled to
// one unit per em here.
#include <windows.h>

#include <cstring>

#include "platform/outline_font.h"

namespace gd {
namespace {

constexpr int kEm = 2048;

// A FIXED is a signed whole part plus an unsigned fraction in 65536ths, so -0.5 is stored as value
// -1 and fract 32768: -1 + 0.5.
float ToFloat(FIXED f) {
  return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.0f;
}

// Device units to ems: a coordinate of 1024 becomes 0.5.
OutlinePoint Point(const POINTFX& p, OutlinePoint::Kind kind) {
  return {ToFloat(p.x) / kEm, ToFloat(p.y) / kEm, kind};
}

class GdiOutlineFont final : public OutlineFont {
 public:
  ~GdiOutlineFont() override {
    if (dc_ != nullptr) {
      // GDI does not delete a font that is still selected into a device context, so the old one
      // goes back first and font_ is deleted last.
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (font_ != nullptr) DeleteObject(font_);
  }

  bool Open(std::string_view family, std::string& error) {
    // A face name holds LF_FACESIZE characters with its closing zero, so a longer family is cut.
    const std::string name(family.substr(0, LF_FACESIZE - 1));
    // A negative height asks for the em height, not the cell height, which makes one em exactly
    // kEm units. Only TrueType fonts are allowed, since others may have no outlines.
    font_ = CreateFontA(-kEm, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, name.c_str());
    dc_ = CreateCompatibleDC(nullptr);
    if (font_ == nullptr || dc_ == nullptr) {
      error = "cannot create the font \"" + name + "\"";
      return false;
    }
    old_ = SelectObject(dc_, font_);
    char face[LF_FACESIZE] = {};
    // GDI puts another font in place of a family it lacks, so success does not mean a match;
    // FamilyName reports the face really chosen.
    GetTextFaceA(dc_, LF_FACESIZE, face);
    family_ = face;
    return true;
  }

  // Asks twice: first for the size and metrics, then for the data. Nothing is returned when GDI
  // fails; a blank glyph has its advance and no contours.
  std::optional<GlyphOutline> Glyph(char32_t character) override {
    // FIXED lists its fraction first, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    const UINT format = GGO_NATIVE | GGO_UNHINTED;
    const auto ch = static_cast<UINT>(character);
    const DWORD size = GetGlyphOutlineW(dc_, ch, format, &metrics, 0, nullptr, &identity);
    if (size == GDI_ERROR) return std::nullopt;
    GlyphOutline glyph;
    glyph.advance = static_cast<float>(metrics.gmCellIncX) / kEm;
    if (size == 0) return glyph;  // a blank glyph such as the space
    std::vector<std::uint8_t> buffer(size);
    if (GetGlyphOutlineW(dc_, ch, format, &metrics, size, buffer.data(), &identity) == GDI_ERROR)
      return std::nullopt;
    std::size_t offset = 0;
    // The buffer holds one polygon after another, each a header and its curve records. Structures
    // are copied out with memcpy, as a byte buffer promises them no alignment.
    while (offset + sizeof(TTPOLYGONHEADER) <= size) {
      TTPOLYGONHEADER header;
      std::memcpy(&header, &buffer[offset], sizeof header);
      // cb counts the whole polygon with its header. One smaller than the header could keep the
      // loop from advancing, and one past the end would read beyond the buffer.
      if (header.cb < sizeof header || offset + header.cb > size) break;
      std::vector<OutlinePoint> contour{Point(header.pfxStart, OutlinePoint::kOn)};
      std::size_t at = offset + sizeof header;
      // With a 16-byte header and one record of two points, cb is 16 + 4 + 2 * 8 = 36: the record
      // starts at 16, its points at 20, and the next position, 36, ends the loop.
      while (at + offsetof(TTPOLYCURVE, apfx) <= offset + header.cb) {
        WORD type = 0, count = 0;
        std::memcpy(&type, &buffer[at], sizeof type);
        std::memcpy(&count, &buffer[at + sizeof(WORD)], sizeof count);
        const std::size_t points = at + offsetof(TTPOLYCURVE, apfx);
        if (points + count * sizeof(POINTFX) > offset + header.cb) break;
        for (WORD i = 0; i < count; ++i) {
          POINTFX p;
          std::memcpy(&p, &buffer[points + i * sizeof(POINTFX)], sizeof p);
          OutlinePoint::Kind kind = OutlinePoint::kOn;
          // In a quadratic record all points but the last are controls; the on-curve point
          // TrueType implies midway between two controls is not added. Cubic points come in
          // threes, so with six of them, 2 and 5 lie on the curve. Line points all do.
          if (type == TT_PRIM_QSPLINE && i + 1 < count) kind = OutlinePoint::kQuadratic;
          if (type == TT_PRIM_CSPLINE && i % 3 != 2) kind = OutlinePoint::kCubic;
          contour.push_back(Point(p, kind));
        }
        at = points + count * sizeof(POINTFX);
      }
      glyph.contours.push_back(std::move(contour));
      offset += header.cb;
    }
    return glyph;
  }

  std::string FamilyName() const override { return family_; }

 private:
  HFONT font_ = nullptr;
  HDC dc_ = nullptr;
  // The font the context came with, kept for the destructor.
  HGDIOBJ old_ = nullptr;
  std::string family_;
};

}  // namespace

// The font is handed out only after Open succeeds; on failure its destructor frees what was made
// and `error` has the reason.
std::unique_ptr<OutlineFont> OpenOutlineFont(std::string_view family, std::string& error) {
  auto font = std::make_unique<GdiOutlineFont>();
  if (!font->Open(family, error)) return nullptr;
  return font;
}

// Windows draws its dialog text with its own controls.
std::optional<TextBitmap> RasterizeText(std::string_view, int, std::string_view) {
  return std::nullopt;
}

// Like RasterizeText, gives no result for any text.
std::optional<std::vector<int>> MeasureText(std::string_view, int, std::string_view) {
  return std::nullopt;
}

std::string TextFamilyName(std::string_view) {
  return {};
}

}  // namespace gd
