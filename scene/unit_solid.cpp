#include "scene/unit_solid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gd {
namespace {

// A triangle is left out only when it faces away by more than this share of its size times
// the eye's distance: nearly edge-on ones stay for GL to decide, whatever the rounding.
constexpr float kBackMargin = 1e-3f;

UnitSolidVertex MakeVertex(float x, float y, float z, Vec3 normal, float s, float t) {
  return {{x, y, z}, {normal.x, normal.y, normal.z}, {s, t}};
}

// The triangles of a quad strip of rows `upper` and `lower` (each slices + 1 vertices from
// their first index), as GL splits the strip upper0 lower0 upper1 lower1 ...: each quad
// across its upper-left to lower-right diagonal, each triangle from the same first vertex.
void AddStrip(UnitSolid& solid, int upper, int lower) {
  for (int i = 0; i <= solid.slices; ++i)
    solid.strips.insert(solid.strips.end(), {static_cast<std::uint16_t>(upper + i),
                                             static_cast<std::uint16_t>(lower + i)});
  for (int i = 0; i < solid.slices; ++i) {
    const auto u0 = static_cast<std::uint16_t>(upper + i), u1 = static_cast<std::uint16_t>(u0 + 1);
    const auto l0 = static_cast<std::uint16_t>(lower + i), l1 = static_cast<std::uint16_t>(l0 + 1);
    solid.indices.insert(solid.indices.end(), {u1, u0, l1, u0, l0, l1});
  }
}

Vec3 Position(const UnitSolidVertex& v) {
  return {v.position[0], v.position[1], v.position[2]};
}

void Finish(UnitSolid& solid, const Vec3& bound_centre) {
  solid.planes.clear();
  solid.reach = solid.bound_radius = solid.max_perimeter = 0;
  solid.bound_centre = bound_centre;
  solid.points.clear();
  for (const UnitSolidVertex& v : solid.vertices) {
    solid.points.push_back(Position(v));
    solid.reach = std::max(solid.reach, Length(Position(v)));
    solid.bound_radius = std::max(solid.bound_radius, Length(Position(v) - bound_centre));
  }
  solid.inner_radius = solid.reach;
  for (std::size_t i = 0; i + 2 < solid.indices.size(); i += 3) {
    const auto at = [&](std::size_t k) { return Position(solid.vertices[solid.indices[i + k]]); };
    const Vec3 a = at(0);
    const Vec3 n = Cross(at(1) - a, at(2) - a);
    solid.planes.push_back({n, Dot(n, a), Length(n)});
    solid.max_perimeter = std::max(
        solid.max_perimeter, Length(at(1) - a) + Length(at(2) - at(1)) + Length(a - at(2)));
    // The pole's slivers have no plane to speak of.
    if (Length(n) > 1e-6f) solid.inner_radius = std::min(solid.inner_radius, Dot(n, a) / Length(n));
  }
}

}  // namespace

UnitSolid UnitSphere(int slices, int stacks) {
  UnitSolid solid;
  solid.slices = slices;
  solid.stacks = stacks;
  for (int j = 0; j <= stacks; ++j) {
    const double lat = kPi * j / stacks - kPi / 2;
    for (int i = 0; i <= slices; ++i) {
      const double lon = 2 * kPi * i / slices;
      const auto x = static_cast<float>(std::sin(lon) * std::cos(lat));
      const auto y = static_cast<float>(std::sin(lat));
      const auto z = static_cast<float>(std::cos(lon) * std::cos(lat));
      solid.vertices.push_back(MakeVertex(x, y, z, {x, y, z}, static_cast<float>(i) / slices,
                                          static_cast<float>((lat + kPi / 2) / kPi)));
    }
  }
  const int row = slices + 1;
  for (int j = 0; j < stacks; ++j) AddStrip(solid, (j + 1) * row, j * row);
  Finish(solid, {0, 0, 0});
  return solid;
}

UnitSolid UnitCylinder(int slices) {
  UnitSolid solid;
  solid.slices = slices;
  for (const float z : {1.0f, 0.0f}) {
    for (int i = 0; i <= slices; ++i) {
      const double a = 2 * kPi * i / slices;
      const auto x = static_cast<float>(std::cos(a)), y = static_cast<float>(std::sin(a));
      solid.vertices.push_back(MakeVertex(x, y, z, {x, y, 0}, static_cast<float>(i) / slices, z));
    }
  }
  AddStrip(solid, 0, slices + 1);
  Finish(solid, {0, 0, 0.5f});
  return solid;
}

std::size_t FrontTriangles(const UnitSolid& solid, const Vec3& eye, bool mirrored,
                           std::span<std::uint16_t> out, float snap_margin) {
  const float side = mirrored ? -1.0f : 1.0f;
  // |eye - a| is at most this for every vertex a.
  const float margin = kBackMargin * (Length(eye) + solid.reach);
  std::size_t n = 0;
  const std::uint16_t* triangle = solid.indices.data();
  for (const UnitSolid::Plane& p : solid.planes) {
    const float facing = side * (Dot(p.normal, eye) - p.offset);
    if (!(facing < -std::max(margin * p.length, snap_margin)) && n + 3 <= out.size()) {
      out[n] = triangle[0];
      out[n + 1] = triangle[1];
      out[n + 2] = triangle[2];
      n += 3;
    }
    triangle += 3;
  }
  return n;
}

float SnapMargin(const UnitSolid& solid, const Mat4& model_view, float z_near, float z_far,
                 float focal_x, float focal_y, int subpixel_bits) {
  const Vec3 c0 = model_view.Column(0), c1 = model_view.Column(1), c2 = model_view.Column(2);
  const double det = std::fabs(Dot(Cross(c0, c1), c2));
  const double scale = std::max({Length(c0), Length(c1), Length(c2)});
  const double f_lo = std::min(focal_x, focal_y), f_hi = std::max(focal_x, focal_y);
  if (!(z_near > 0 && z_far >= z_near && det > 0 && f_lo > 0) || !std::isfinite(det * f_hi))
    return std::numeric_limits<float>::infinity();
  // With F the triangle's facing as FrontTriangles takes it: twice its window area is at
  // least f_lo^2 det F / z_far^3 pixels; moving each corner by up to d pixels along x and
  // y changes that by at most sqrt(2) d P + 8 d^2, P its perimeter in pixels, at most
  // f_hi scale max_perimeter / z_near. d = 2^-bits, whether GL rounds or truncates.
  const double d = std::ldexp(1.0, -std::clamp(subpixel_bits, 4, 16));
  const double perimeter = f_hi * scale * solid.max_perimeter / z_near;
  const double rounding = 1.5 * d * perimeter + 8 * d * d;
  const double z3 = static_cast<double>(z_far) * z_far * z_far;
  return static_cast<float>(rounding * z3 / (f_lo * f_lo * det));
}

}  // namespace gd
