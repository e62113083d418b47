/*
 * Builds triangle meshes and casts rays against them. A builder adds vertices and indices and then
 * calls Finish, which sets the bounding box and the serial. The ray test relies on that box to
 * dismiss most misses before it walks the triangles, so a mesh must be finished before it is
 * picked, and finished again after its vertices change.
 */
#include "scene/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace gd {
namespace {

// Counts from 1, so 0 marks a mesh that was never finished; the atomic keeps numbers distinct
// across threads.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// Narrows the ray's interval [t0, t1] by each axis's pair of planes; an empty interval is a miss.
// With z from -1 to 1, origin z 5 and direction z -1, the planes give 6 and 4, swapped to 4..6.
bool RayHitsBox(const Vec3& lo, const Vec3& hi, const Vec3& o, const Vec3& d) {
  float t0 = -1e30f, t1 = 1e30f;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this pair of planes would divide by almost zero; it hits only if its
    // origin lies between them.
    if (std::abs(ds[k]) < 1e-12f) {
      if (os[k] < los[k] || os[k] > his[k]) return false;
      continue;
    }
    float a = (los[k] - os[k]) / ds[k], b = (his[k] - os[k]) / ds[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  // A negative t1 means that the whole box lies behind the origin.
  return t1 >= 0;
}

}  // namespace

std::uint32_t TriangleMesh::AddVertex(const Vec3& position, const Vec3& normal) {
  positions.push_back(position);
  normals.push_back(normal);
  return static_cast<std::uint32_t>(positions.size() - 1);
}

void TriangleMesh::AddTriangleFacing(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                     const Vec3& facing) {
  const Vec3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
  if (Dot(n, facing) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void TriangleMesh::Finish() {
  if (!positions.empty()) {
    min = max = positions[0];
    for (const Vec3& p : positions) {
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
  }
  serial = NextSerial();
}

std::optional<float> IntersectRay(const TriangleMesh& mesh, const Vec3& origin,
                                  const Vec3& direction, float t_min) {
  if (mesh.indices.empty() || !RayHitsBox(mesh.min, mesh.max, origin, direction))
    return std::nullopt;
  std::optional<float> nearest;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    // Moeller-Trumbore.
    const Vec3& p0 = mesh.positions[mesh.indices[i]];
    const Vec3 e1 = mesh.positions[mesh.indices[i + 1]] - p0;
    const Vec3 e2 = mesh.positions[mesh.indices[i + 2]] - p0;
    const Vec3 h = Cross(direction, e2);
    const float det = Dot(e1, h);
    // The ray runs along the triangle's plane, or the triangle has no area. Only the size of det
    // is tested, not its sign, so both faces are hit.
    if (std::abs(det) < 1e-12f) continue;
    const float inv = 1 / det;
    const Vec3 s = origin - p0;
    const float u = Dot(s, h) * inv;
    if (u < 0 || u > 1) continue;
    const Vec3 q = Cross(s, e1);
    const float v = Dot(direction, q) * inv;
    if (v < 0 || u + v > 1) continue;
    const float t = Dot(e2, q) * inv;
    if (t >= t_min && (!nearest || t < *nearest)) nearest = t;
  }
  return nearest;
}

TriangleMesh TorusMesh(float major_radius, float minor_radius, int rings, int sides) {
  rings = std::max(rings, 3);
  sides = std::max(sides, 3);
  TriangleMesh mesh;
  // One extra row and column repeat the first ones, and the remainder makes their angles, hence
  // positions, exactly equal, leaving no crack at the seam. With 3 rings and 3 sides that is 16
  // vertices for 18 triangles.
  for (int i = 0; i <= rings; ++i) {
    const double theta = 2 * kPi * (i % rings) / rings;
    for (int j = 0; j <= sides; ++j) {
      const double phi = 2 * kPi * (j % sides) / sides;
      const auto c = static_cast<float>(std::cos(phi)), s = static_cast<float>(std::sin(phi));
      const auto ct = static_cast<float>(std::cos(theta)), st = static_cast<float>(std::sin(theta));
      const float r = major_radius + minor_radius * c;
      mesh.AddVertex({r * ct, r * st, minor_radius * s}, {c * ct, c * st, s});
    }
  }
  const auto at = [sides](int i, int j) { return static_cast<std::uint32_t>(i * (sides + 1) + j); };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < sides; ++j) {
      mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  mesh.Finish();
  return mesh;
}

}  // namespace gd
