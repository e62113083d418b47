// The mesh builder of extruded text and the torus mesh: caps with their counters open,
// closed side walls facing away from the letter, the layout by advance widths, and the
// flattening of quadratic and cubic outline curves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "platform/outline_font.h"
#include "scene/extruded_text.h"
#include "scene/mesh.h"

namespace gd {
namespace {

// A unit square with a square counter, in either winding convention, and a plain square.
class SquareFont final : public OutlineFont {
 public:
  explicit SquareFont(bool outer_clockwise) : outer_clockwise_(outer_clockwise) {}
  std::optional<GlyphOutline> Glyph(char32_t c) override {
    GlyphOutline g;
    g.advance = 1.25f;
    if (c == ' ') return g;
    if (c != 'o' && c != 'l') return std::nullopt;
    g.contours.push_back(Square(0, 0, 1, outer_clockwise_));
    if (c == 'o') g.contours.push_back(Square(0.25f, 0.25f, 0.5f, !outer_clockwise_));
    return g;
  }
  std::string FamilyName() const override { return "square"; }

 private:
  static std::vector<OutlinePoint> Square(float x, float y, float s, bool clockwise) {
    std::vector<OutlinePoint> p = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    if (clockwise) std::reverse(p.begin(), p.end());
    return p;
  }
  bool outer_clockwise_;
};

float FrontArea(const TriangleMesh& m) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
               c = m.positions[m.indices[i + 2]];
    if (a.z == 0 && b.z == 0 && c.z == 0) area += Cross(b - a, c - a).z / 2;  // +z facing: > 0
  }
  return area;
}

// Closed and consistently turned: every edge is met exactly once in each direction.
void ExpectClosedSurface(const TriangleMesh& m, const char* what) {
  using Key = std::tuple<long, long, long>;
  const auto key = [&](std::uint32_t i) {
    const Vec3 p = m.positions[i];
    return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
  };
  std::map<std::pair<Key, Key>, int> edges;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
    for (int e = 0; e < 3; ++e) {
      const Key a = key(m.indices[i + e]), b = key(m.indices[i + (e + 1) % 3]);
      if (a != b) ++edges[{a, b}];
    }
  int open = 0;
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) ++open;
  }
  EXPECT_EQ(open, 0) << what << ": edges not met once each way";
}

bool FrontCovers(const TriangleMesh& m, float x, float y) {
  return IntersectRay(m, {x, y, 5}, {0, 0, -1}, 0).value_or(-1) == 5.0f;
}

TEST(ExtrudedText, ACounterStaysOpenAndTheWallsCloseTheLetter) {
  for (bool clockwise : {true, false}) {
    SquareFont font(clockwise);
    const ExtrudedText t = BuildExtrudedText("o", font, 1, TSpaceTextCharRange::stcrAlphaNum);
    const TriangleMesh& m = t.mesh;
    EXPECT_NEAR(FrontArea(m), 1 - 0.25f, 1e-5f) << clockwise;
    EXPECT_FALSE(FrontCovers(m, 0.5f, 0.5f)) << "the counter is open";
    EXPECT_TRUE(FrontCovers(m, 0.1f, 0.5f));
    ExpectClosedSurface(m, clockwise ? "clockwise outline" : "counter-clockwise outline");
    // The counter's walls face into the counter, the outline's away from the letter.
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      const Vec3 p = m.positions[i], n = m.normals[i];
      if (n.z != 0) continue;
      const bool counter_wall = p.x > 0.2f && p.x < 0.8f && p.y > 0.2f && p.y < 0.8f;
      const Vec3 from_centre{p.x - 0.5f, p.y - 0.5f, 0};
      EXPECT_EQ(Dot(n, from_centre) < 0, counter_wall) << p.x << "," << p.y;
    }
    EXPECT_FLOAT_EQ(m.min.z, -1);
    EXPECT_FLOAT_EQ(m.max.z, 0);
  }
}

TEST(ExtrudedText, OnlyLettersAndDigitsGetGlyphsButEveryCharacterAdvances) {
  SquareFont font(true);
  const ExtrudedText t = BuildExtrudedText("l l", font, 1, TSpaceTextCharRange::stcrAlphaNum);
  EXPECT_FLOAT_EQ(t.advance, 3 * 1.25f);
  EXPECT_FLOAT_EQ(t.mesh.min.x, 0);
  EXPECT_FLOAT_EQ(t.mesh.max.x, 2.5f + 1);
  EXPECT_EQ(t.mesh.TriangleCount(), 2 * (2 + 2 + 8));  // caps of two triangles, four walls
  const ExtrudedText missing = BuildExtrudedText("lx", font, 1, TSpaceTextCharRange::stcrAlphaNum);
  EXPECT_EQ(missing.missing_glyphs, 1);
}

TEST(ExtrudedText, CurvesAreFlattenedThroughTheirControlPoints) {
  // A quadratic between two controls implies the on-curve point midway; a cubic runs
  // through its end points and stays inside its control hull.
  GlyphOutline quad;
  quad.contours = {{{0, 0, OutlinePoint::kQuadratic},
                    {1, 0, OutlinePoint::kQuadratic},
                    {1, 1, OutlinePoint::kQuadratic},
                    {0, 1, OutlinePoint::kQuadratic}}};
  const std::vector<Polyline> q = FlattenOutline(quad, 4);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].size(), 16u);
  for (const Vec3& p : q[0]) EXPECT_NEAR(std::hypot(p.x - 0.5f, p.y - 0.5f), 0.515f, 0.016f);

  GlyphOutline cubic;
  cubic.contours = {{{0, 0, OutlinePoint::kOn},
                     {0, 1, OutlinePoint::kCubic},
                     {1, 1, OutlinePoint::kCubic},
                     {1, 0, OutlinePoint::kOn}}};
  const std::vector<Polyline> c = FlattenOutline(cubic, 8);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].size(), 9u);            // start, 7 inner points, end; the way back is implied
  EXPECT_NEAR(c[0][4].y, 0.75f, 1e-5f);  // the curve's top at t = 1/2
}

TEST(ExtrudedText, SystemGlyphsOandEKeepTheirCountersAndTheTitleSpansItsAdvances) {
  std::string error;
  std::unique_ptr<OutlineFont> font = OpenOutlineFont("Arial", error);
  ASSERT_TRUE(font) << error;
  for (const char* letter : {"o", "e", "d", "i"}) {
    const ExtrudedText t = BuildExtrudedText(letter, *font, 1, TSpaceTextCharRange::stcrAlphaNum);
    ExpectClosedSurface(t.mesh, letter);
    EXPECT_GT(FrontArea(t.mesh), 0.05f) << letter;
  }
  const ExtrudedText o = BuildExtrudedText("o", *font, 1, TSpaceTextCharRange::stcrAlphaNum);
  const float cx = (o.mesh.min.x + o.mesh.max.x) / 2, cy = (o.mesh.min.y + o.mesh.max.y) / 2;
  EXPECT_FALSE(FrontCovers(o.mesh, cx, cy)) << "the counter of o";
  EXPECT_TRUE(FrontCovers(o.mesh, o.mesh.min.x + 0.04f, cy));
  const ExtrudedText i = BuildExtrudedText("i", *font, 1, TSpaceTextCharRange::stcrAlphaNum);
  const float ix = (i.mesh.min.x + i.mesh.max.x) / 2;
  EXPECT_TRUE(FrontCovers(i.mesh, ix, i.mesh.max.y - 0.03f)) << "the dot of i";
  EXPECT_FALSE(FrontCovers(i.mesh, ix, 0.56f)) << "between the dot and the stem";

  float advances = 0;
  for (const char ch : std::string("Glimmerdrift")) advances += font->Glyph(ch)->advance;
  const ExtrudedText title =
      BuildExtrudedText("Glimmerdrift", *font, 1, TSpaceTextCharRange::stcrAlphaNum);
  EXPECT_FLOAT_EQ(title.advance, advances);
  EXPECT_NEAR(title.advance, 5.44f, 0.05f);  // Arial's widths, em = 1
  EXPECT_GT(title.mesh.min.x, 0);            // the G's left bearing
  EXPECT_LT(title.mesh.min.x, 0.1f);
  EXPECT_LT(title.mesh.max.x, advances);
  EXPECT_GT(title.mesh.max.x, advances - 0.15f);  // the t's right bearing
  EXPECT_NEAR(title.mesh.max.y, 0.73f, 0.04f);    // ascenders of l, d, f
  EXPECT_NEAR(title.mesh.min.y, 0, 0.03f);        // no descender
}

TEST(TorusMesh, RingsAndSidesMakeTheFacetsOnTheTubesSurface) {
  struct Case {
    int rings, sides;
  };
  for (const Case& c : {Case{8, 6}, Case{25, 15}}) {
    const TriangleMesh m = TorusMesh(1, 0.3f, c.rings, c.sides);
    EXPECT_EQ(m.TriangleCount(), 2 * c.rings * c.sides);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      const Vec3 p = m.positions[i];
      const Vec3 ring{p.x / std::hypot(p.x, p.y), p.y / std::hypot(p.x, p.y), 0};
      EXPECT_NEAR(Length(p - ring), 0.3f, 1e-5f);
      EXPECT_NEAR(Dot(m.normals[i], Normalize(p - ring)), 1, 1e-5f);  // outwards
    }
    ExpectClosedSurface(m, "torus");
    EXPECT_NEAR(m.max.x, 1.3f, 1e-5f);
  }
}

}  // namespace
}  // namespace gd
