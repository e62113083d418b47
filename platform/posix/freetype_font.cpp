// Glyph outlines and text bitmaps through FreeType, the font file found by fontconfig
// (which gives a stand-in of the same metrics where the family itself is missing, e.g.
// Liberation Sans for Arial).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/outline_font.h"
#include "platform/utf8.h"

namespace gd {
namespace {

struct FaceFile {
  std::string path;
  int index = 0;
  std::string family;
};

// Asks fontconfig for its closest match, so the result may be another family than the one
// requested; the name actually found is returned beside the path and index.
std::optional<FaceFile> FindFace(std::string_view family) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have run on the pattern: the first applies the
  // configured aliases, the second fills in defaults for what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  // The strings fetched below belong to the match pattern, so they are copied into the result
  // before the pattern is destroyed. The index stays 0 when the match names none.
  FaceFile face;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
    face.path = reinterpret_cast<const char*>(file);
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
    face.family = reinterpret_cast<const char*>(name);
  FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
  FcPatternDestroy(match);
  if (face.path.empty()) return std::nullopt;
  return face;
}

// Owns one FreeType library and the single face opened from it. Open is called once on a new
// object; when it fails halfway, the destructor releases whatever was made.
class FreeTypeFace {
 public:
  ~FreeTypeFace() {
    // The face goes first: closing the library also destroys the faces still open in it, and the
    // handle here would then dangle.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  bool Open(std::string_view family, std::string& error) {
    const std::optional<FaceFile> file = FindFace(family);
    if (!file) {
      error = "fontconfig finds no scalable font for \"" + std::string(family) + "\"";
      return false;
    }
    family_ = file->family;
    if (FT_Init_FreeType(&library_) != 0) {
      error = "FreeType cannot start";
      return false;
    }
    if (FT_New_Face(library_, file->path.c_str(), file->index, &face_) != 0 ||
        !FT_IS_SCALABLE(face_)) {
      error = "FreeType cannot read " + file->path;
      return false;
    }
    return true;
  }

  FT_Face face() const { return face_; }
  const std::string& family() const { return family_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string family_;
};

class FreeTypeOutlineFont final : public OutlineFont {
 public:
  explicit FreeTypeOutlineFont(std::unique_ptr<FreeTypeFace> face) : face_(std::move(face)) {}

  // Gives the outline as fractions of the em, so the caller can scale it to any size: in a face of
  // 2048 units per em, an advance of 1024 becomes 0.5.
  std::optional<GlyphOutline> Glyph(char32_t character) override {
    FT_Face face = face_->face();
    const FT_UInt index = FT_Get_Char_Index(face, character);
    // Index 0 means the face has no glyph for the character. Loading without scaling keeps the
    // coordinates in font units, whatever pixel size the face is set to.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return std::nullopt;
    const float em = face->units_per_EM > 0 ? face->units_per_EM : 2048.0f;
    const FT_Outline& outline = face->glyph->outline;
    GlyphOutline glyph;
    glyph.advance = static_cast<float>(face->glyph->metrics.horiAdvance) / em;
    // FreeType stores all points in one array and, for each contour, the index of its last point.
    // Ends of 3 and 7 give the contours 0 to 3 and 4 to 7.
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
      const int last = outline.contours[c];
      std::vector<OutlinePoint> contour;
      for (int i = first; i <= last; ++i) {
        const int tag = FT_CURVE_TAG(outline.tags[i]);
        const OutlinePoint::Kind kind = tag == FT_CURVE_TAG_ON      ? OutlinePoint::kOn
                                        : tag == FT_CURVE_TAG_CUBIC ? OutlinePoint::kCubic
                                                                    : OutlinePoint::kQuadratic;
        contour.push_back({outline.points[i].x / em, outline.points[i].y / em, kind});
      }
      first = last + 1;
      if (!contour.empty()) glyph.contours.push_back(std::move(contour));
    }
    return glyph;
  }

  std::string FamilyName() const override { return face_->family(); }

 private:
  std::unique_ptr<FreeTypeFace> face_;
};

}  // namespace

std::unique_ptr<OutlineFont> OpenOutlineFont(std::string_view family, std::string& error) {
  auto face = std::make_unique<FreeTypeFace>();
  if (!face->Open(family, error)) return nullptr;
  return std::make_unique<FreeTypeOutlineFont>(std::move(face));
}

namespace {

// A face opened for small text, with the advances of the characters measured so far.
struct TextFace {
  std::unique_ptr<FreeTypeFace> face;
  // Kept per size because hinted, rounded advances do not grow in proportion to the pixel height.
  std::map<int, std::unordered_map<char32_t, int>> advances;  // by pixel size
};

// Faces stay open for the process: the dialog asks for one caption after another.
TextFace* FindTextFace(std::string_view family) {
  // Map nodes stay where they are as others are added, so pointers handed out earlier remain
  // valid. The transparent comparison looks up a string_view without building a string.
  static std::map<std::string, TextFace, std::less<>> faces;
  auto found = faces.find(family);
  if (found == faces.end()) {
    auto face = std::make_unique<FreeTypeFace>();
    std::string error;
    // A failed open is stored too, as an entry without a face, so later requests for that family
    // return nothing without searching again.
    if (!face->Open(family, error)) face.reset();
    found = faces.emplace(std::string(family), TextFace{std::move(face), {}}).first;
  }
  return found->second.face ? &found->second : nullptr;
}

// The face of `family` set to `pixel_height`, or nothing.
TextFace* SizedTextFace(std::string_view family, int pixel_height) {
  TextFace* text_face = FindTextFace(family);
  if (text_face == nullptr || pixel_height <= 0) return nullptr;
  // A width of 0 means the same as the height. The size is state of the shared face, so a later
  // call with another height changes it for all users of that face.
  if (FT_Set_Pixel_Sizes(text_face->face->face(), 0, static_cast<FT_UInt>(pixel_height)) != 0)
    return nullptr;
  return text_face;
}

// The pen's step after the character, as both measuring and drawing take it.
int Advance(FT_GlyphSlot slot) {
  // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 480 (7.5 pixels) gives
  // 8, 470 gives 7.
  return static_cast<int>((slot->advance.x + 32) >> 6);
}

}  // namespace

std::optional<std::vector<int>> MeasureText(std::string_view family, int pixel_height,
                                            std::string_view text) {
  TextFace* text_face = SizedTextFace(family, pixel_height);
  if (text_face == nullptr) return std::nullopt;
  FT_Face face = text_face->face->face();
  std::unordered_map<char32_t, int>& known = text_face->advances[pixel_height];
  std::vector<int> advances;
  // NextUtf8 moves i past the character it decodes, so the result has one advance per character,
  // not per byte.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t ch = NextUtf8(text, i);
    auto found = known.find(ch);
    if (found == known.end()) {
      // A character that fails to load counts as 0 wide, and that is remembered as well.
      const int advance = FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0 ? Advance(face->glyph) : 0;
      found = known.emplace(ch, advance).first;
    }
    advances.push_back(found->second);
  }
  return advances;
}

std::string TextFamilyName(std::string_view family) {
  const TextFace* text_face = FindTextFace(family);
  return text_face != nullptr ? text_face->face->family() : std::string();
}

std::optional<TextBitmap> RasterizeText(std::string_view family, int pixel_height,
                                        std::string_view text) {
  const std::optional<std::vector<int>> advances = MeasureText(family, pixel_height, text);
  if (!advances) return std::nullopt;
  // Measuring succeeded, so the face exists and is already set to pixel_height; its metrics and
  // the glyphs rendered below rely on that.
  FT_Face face = FindTextFace(family)->face->face();

  TextBitmap bitmap;
  // Both parts round up to whole pixels so that no line of the font is cut: an ascender of 928
  // gives 15, a descender of -208 gives 4, and the height is 19.
  bitmap.baseline = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  bitmap.height = bitmap.baseline + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  int width = 0;
  for (const int advance : *advances) width += advance;
  // Empty text still yields a bitmap one pixel wide.
  bitmap.width = std::max(width, 1);
  bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, 0);
  int pen = 0;
  std::size_t k = 0;
  // The pen moves in the loop header, so a character skipped by continue still takes its measured
  // advance and k stays in step with the text.
  for (std::size_t i = 0; i < text.size(); pen += (*advances)[k++]) {
    const char32_t ch = NextUtf8(text, i);
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      // bitmap_top counts upwards from the baseline while rows count downwards: with a baseline of
      // 15 and a top of 10, the first row lands on y = 5. Pixels outside the bitmap are dropped,
      // such as a first letter reaching left of the pen.
      const int y = bitmap.baseline - slot->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= bitmap.height) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int x = pen + slot->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= bitmap.width) continue;
        std::uint8_t& dst = bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x];
        // Neighbouring glyph boxes can overlap; keeping the larger coverage stops the empty part
        // of one from erasing the ink of another.
        dst = std::max(dst, b.buffer[row * b.pitch + col]);
      }
    }
  }
  return bitmap;
}

}  // namespace gd
