/*
 * Builds one mesh from a text by walking its characters with a pen position. Each glyph's curves
 * become closed polylines, which are shifted to the pen and then used twice: GLU fills them to
 * make the front cap, and their edges are swept back into side walls. The back cap is a copy of
 * the front one. All glyphs append to the same mesh, so triangle indices count from the start of
 * the whole text, and the mesh is finished once after the last glyph.
 */
#include "scene/extruded_text.h"

#include <cctype>
#include <cmath>
#include <deque>

#include "scene/gl.h"

#if defined(_WIN32)
// GLU on Windows calls back with this calling convention; on 32-bit builds a mismatch would
// corrupt the stack.
#define GD_TESS_CALLBACK CALLBACK
#else
#define GD_TESS_CALLBACK
#endif

namespace gd {
namespace {

constexpr int kStepsPerCurve = 8;

Vec3 Lerp3(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * t;
}

// One contour to a polyline. The on-curve points are the segment ends; a quadratic
// control between two others implies the on-curve point midway, as TrueType has it.
Polyline FlattenContour(const std::vector<OutlinePoint>& points, int steps) {
  const std::size_t n = points.size();
  Polyline out;
  if (n < 2) return out;
  const auto pos = [&](std::size_t i) { return Vec3{points[i % n].x, points[i % n].y, 0}; };
  // Start on the curve: the first on-curve point, or midway between two quadratic controls.
  std::size_t start = n;
  for (std::size_t i = 0; i < n; ++i)
    if (points[i].kind == OutlinePoint::kOn) {
      start = i;
      break;
    }
  Vec3 current;
  std::vector<OutlinePoint> ring;  // the contour starting at an on-curve point
  // With no on-curve point, the contour starts at the implied point between controls 0 and 1.
  // Control 0 then comes last: four controls give the ring implied, 1, 2, 3, 0, and the implied
  // point again.
  if (start == n) {
    current = Lerp3(pos(0), pos(1), 0.5f);
    ring.push_back({current.x, current.y, OutlinePoint::kOn});
    for (std::size_t i = 1; i <= n; ++i) ring.push_back(points[i % n]);
  } else {
    for (std::size_t i = 0; i < n; ++i) ring.push_back(points[(start + i) % n]);
    current = {ring[0].x, ring[0].y, 0};
  }
  ring.push_back(ring[0]);  // closes the contour
  out.push_back(current);
  const auto emit = [&out](const Vec3& p) {
    const Vec3 d = p - out.back();
    // Points closer than about 1e-6 em to the previous one are dropped, since an edge without
    // length has no direction for a wall normal.
    if (Dot(d, d) > 1e-12f) out.push_back(p);
  };
  for (std::size_t i = 1; i < ring.size();) {
    const OutlinePoint& p = ring[i];
    const Vec3 pp{p.x, p.y, 0};
    if (p.kind == OutlinePoint::kOn) {
      emit(pp);
      current = pp;
      ++i;
    } else if (p.kind == OutlinePoint::kQuadratic) {
      const OutlinePoint& next = ring[std::min(i + 1, ring.size() - 1)];
      const Vec3 np{next.x, next.y, 0};
      // If another control follows, this curve ends at the implied midpoint and only one ring
      // entry is used up, so that control shapes the next curve. An on-curve end is used up
      // together with its control.
      const Vec3 end = next.kind == OutlinePoint::kOn ? np : Lerp3(pp, np, 0.5f);
      for (int s = 1; s <= steps; ++s) {
        const float t = static_cast<float>(s) / steps;
        emit(Lerp3(Lerp3(current, pp, t), Lerp3(pp, end, t), t));
      }
      current = end;
      i += next.kind == OutlinePoint::kOn ? 2 : 1;
    } else {  // cubic: two controls, then the end
      const std::size_t last = ring.size() - 1;
      const Vec3 c2{ring[std::min(i + 1, last)].x, ring[std::min(i + 1, last)].y, 0};
      const Vec3 end{ring[std::min(i + 2, last)].x, ring[std::min(i + 2, last)].y, 0};
      for (int s = 1; s <= steps; ++s) {
        const float t = static_cast<float>(s) / steps;
        const Vec3 a = Lerp3(current, pp, t), b = Lerp3(pp, c2, t), c = Lerp3(c2, end, t);
        emit(Lerp3(Lerp3(a, b, t), Lerp3(b, c, t), t));
      }
      current = end;
      i += 3;
    }
  }
  if (out.size() > 1) {
    const Vec3 d = out.back() - out.front();
    // The ring repeats its first point at the end. That copy is removed because later code wraps
    // from the last point to the first by itself.
    if (Dot(d, d) <= 1e-12f) out.pop_back();  // closed implicitly
  }
  // Fewer than three points enclose no area. The empty result makes FlattenOutline skip the
  // contour, so later steps can rely on a first point being there.
  if (out.size() < 3) out.clear();
  return out;
}

// Shoelace formula, positive for a counter-clockwise contour with y upwards. The unit square
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives an area of 1.
double SignedArea(const Polyline& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vec3& a = p[i];
    const Vec3& b = p[(i + 1) % p.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area / 2;
}

bool Inside(const Vec3& point, const Polyline& p) {
  bool inside = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    // Counts the edges crossed by a ray towards +x; an odd count means inside. Comparing both ends
    // with the same strict test counts a shared corner consistently and skips horizontal edges,
    // which would divide by zero below.
    if ((p[i].y > point.y) != (p[j].y > point.y) &&
        point.x < (p[j].x - p[i].x) * (point.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      inside = !inside;
  }
  return inside;
}

// Collects GLU's triangles as indices of the mesh's front-cap vertices.
struct Tessellation {
  TriangleMesh* mesh;
  // Growing a deque at its end leaves existing elements in place, whereas a vector could move them
  // and leave GLU with dangling pointers.
  std::deque<std::uint32_t> ids;  // stable addresses for GLU's vertex data
  std::vector<std::uint32_t> triangle;
  std::vector<std::uint32_t> front;  // front-cap triangles, three indices each
};

void GD_TESS_CALLBACK OnVertex(void* vertex, void* data) {
  auto* t = static_cast<Tessellation*>(data);
  // A flat index list is enough because a registered edge flag callback makes GLU deliver separate
  // triangles, not fans or strips.
  t->front.push_back(*static_cast<std::uint32_t*>(vertex));
}

void GD_TESS_CALLBACK OnCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*w*/[4],
                                void** out, void* data) {
  auto* t = static_cast<Tessellation*>(data);
  // GLU asks for a new vertex where contours cross or points merge. It joins the other front-cap
  // vertices, so AddGlyph copies it to the back as well.
  t->ids.push_back(t->mesh->AddVertex(
      {static_cast<float>(coords[0]), static_cast<float>(coords[1]), 0}, {0, 0, 1}));
  *out = &t->ids.back();
}

void GD_TESS_CALLBACK OnEdgeFlag(GLboolean, void*) {}  // asks GLU for plain triangles
void GD_TESS_CALLBACK OnBegin(GLenum, void*) {}
void GD_TESS_CALLBACK OnEnd(void*) {}

using TessFunction = void(GD_TESS_CALLBACK*)();

// Front cap of one glyph: appends the triangles of the filled region, facing +z.
void TessellateCap(const std::vector<Polyline>& contours, TriangleMesh& mesh,
                   std::vector<std::uint32_t>& front) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return;
  Tessellation t{&mesh, {}, {}, {}};
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessFunction>(&OnBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessFunction>(&OnVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessFunction>(&OnEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessFunction>(&OnCombine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessFunction>(&OnEdgeFlag));
  // Nonzero winding fuses overlapping pieces drawn in the same direction and leaves a counter open
  // when it runs opposite to its outline.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  std::vector<GLdouble> coords;
  std::size_t total = 0;
  for (const Polyline& c : contours) total += c.size();
  // GLU keeps the coordinate pointers until the polygon ends, so the vector must not reallocate
  // while points are added. Three values per point are reserved up front.
  coords.reserve(total * 3);
  gluTessBeginPolygon(tess, &t);
  for (const Polyline& c : contours) {
    gluTessBeginContour(tess);
    for (const Vec3& p : c) {
      t.ids.push_back(mesh.AddVertex(p, {0, 0, 1}));
      coords.insert(coords.end(), {p.x, p.y, 0.0});
      gluTessVertex(tess, &coords[coords.size() - 3], &t.ids.back());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  const std::size_t usable = t.front.size() - t.front.size() % 3;
  front.insert(front.end(), t.front.begin(), t.front.begin() + static_cast<long>(usable));
}

// Nesting depth of each contour: even = an outline, odd = a counter inside one.
std::vector<int> NestingDepths(const std::vector<Polyline>& contours) {
  std::vector<int> depth(contours.size(), 0);
  for (std::size_t i = 0; i < contours.size(); ++i)
    for (std::size_t j = 0; j < contours.size(); ++j)
      if (i != j && Inside(contours[i][0], contours[j])) ++depth[i];
  return depth;
}

void AddGlyph(const std::vector<Polyline>& contours, float depth, TriangleMesh& mesh) {
  const std::size_t first_vertex = mesh.positions.size();
  std::vector<std::uint32_t> front;
  TessellateCap(contours, mesh, front);
  const std::size_t cap_end = mesh.positions.size();
  for (std::size_t i = 0; i + 2 < front.size(); i += 3)
    mesh.AddTriangleFacing(front[i], front[i + 1], front[i + 2], {0, 0, 1});
  // The back cap: the same vertices moved back, facing -z.
  const auto back_offset = static_cast<std::uint32_t>(cap_end - first_vertex);
  for (std::size_t v = first_vertex; v < cap_end; ++v) {
    const Vec3 p = mesh.positions[v];
    mesh.AddVertex({p.x, p.y, -depth}, {0, 0, -1});
  }
  for (std::size_t i = 0; i + 2 < front.size(); i += 3)
    mesh.AddTriangleFacing(front[i] + back_offset, front[i + 1] + back_offset,
                           front[i + 2] + back_offset, {0, 0, -1});
  // Side walls, one flat quad per edge, facing away from the letter.
  const std::vector<int> nesting = NestingDepths(contours);
  for (std::size_t c = 0; c < contours.size(); ++c) {
    const Polyline& p = contours[c];
    const bool ccw = SignedArea(p) > 0;
    // Nesting decides what is a hole, so the walls face correctly whichever direction the font
    // draws its outlines in.
    const bool counter = nesting[c] % 2 == 1;
    // Walking a counter-clockwise outline, the letter lies to the left.
    const float side = (ccw != counter) ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Vec3& a = p[i];
      const Vec3& b = p[(i + 1) % p.size()];
      // For a counter-clockwise outline the edge (0,0) to (1,0) gives (0,-1), pointing away from
      // the letter above it.
      const Vec3 n = Normalize(Vec3{(b.y - a.y) * side, -(b.x - a.x) * side, 0});
      // Every edge gets four vertices of its own, since sharing them with a neighbouring wall or a
      // cap would mean sharing a normal.
      const std::uint32_t a0 = mesh.AddVertex(a, n), b0 = mesh.AddVertex(b, n);
      const std::uint32_t b1 = mesh.AddVertex({b.x, b.y, -depth}, n);
      const std::uint32_t a1 = mesh.AddVertex({a.x, a.y, -depth}, n);
      mesh.AddTriangleFacing(a0, b0, b1, n);
      mesh.AddTriangleFacing(a0, b1, a1, n);
    }
  }
}

}  // namespace

bool BuildsCharacter(TSpaceTextCharRange range, char character) {
  const auto c = static_cast<unsigned char>(character);
  switch (range) {
    // The limit of 128 keeps letters of the current locale's upper half out.
    case TSpaceTextCharRange::stcrAlphaNum: return std::isalnum(c) != 0 && c < 128;
    case TSpaceTextCharRange::stcrNumbers: return std::isdigit(c) != 0;
    case TSpaceTextCharRange::stcrDefault: return c > 32;
  }
  return false;
}

std::vector<Polyline> FlattenOutline(const GlyphOutline& glyph, int steps_per_curve) {
  std::vector<Polyline> out;
  for (const auto& contour : glyph.contours) {
    // At least one step is taken, which reduces a curve to its chord.
    Polyline p = FlattenContour(contour, std::max(steps_per_curve, 1));
    if (!p.empty()) out.push_back(std::move(p));
  }
  return out;
}

ExtrudedText BuildExtrudedText(std::string_view text, OutlineFont& font, float depth,
                               TSpaceTextCharRange range) {
  ExtrudedText result;
  float pen = 0;
  for (const char ch : text) {
    const std::optional<GlyphOutline> glyph = font.Glyph(static_cast<unsigned char>(ch));
    if (!glyph) {
      // A missing glyph is counted and leaves the pen where it is, unlike a character outside the
      // range, which still advances it.
      ++result.missing_glyphs;
      continue;
    }
    if (BuildsCharacter(range, ch)) {
      std::vector<Polyline> contours = FlattenOutline(*glyph, kStepsPerCurve);
      for (Polyline& c : contours)
        for (Vec3& p : c) p.x += pen;
      AddGlyph(contours, depth, result.mesh);
    }
    pen += glyph->advance;
  }
  result.advance = pen;
  result.mesh.Finish();
  return result;
}

}  // namespace gd
