// Triangle meshes as plain data: the tori and the extruded text are built into one, once,
// and both the renderer (a display list per mesh) and picking (rays against its
// triangles) read it. Triangles are counter-clockwise seen from outside.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scene/vector_math.h"

namespace gd {

struct TriangleMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;           // one per position
  std::vector<std::uint32_t> indices;  // three per triangle
  std::uint64_t serial = 0;            // new for every mesh built: the renderer's cache key
  Vec3 min{0, 0, 0}, max{0, 0, 0};     // bounding box, set by Finish()

  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
  std::uint32_t AddVertex(const Vec3& position, const Vec3& normal);
  // Adds the triangle turned so that its face points along `facing`.
  void AddTriangleFacing(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& facing);
  // Computes the bounding box and takes a new serial.
  void Finish();
};

// The nearest t >= t_min at which origin + t * direction meets a triangle of the mesh
// (either side); nothing when the ray misses.
std::optional<float> IntersectRay(const TriangleMesh& mesh, const Vec3& origin,
                                  const Vec3& direction, float t_min);

// A torus about the z axis, in the xy plane: `rings` segments around the axis, `sides`
// segments around the tube; normals of the smooth surface, so the facets show in the
// outline and the shading steps of a coarse ring.
TriangleMesh TorusMesh(float major_radius, float minor_radius, int rings, int sides);

}  // namespace gd
