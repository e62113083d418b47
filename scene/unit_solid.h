// The unit sphere and the unit cylinder the renderer scales into place, as indexed
// triangles, with what it takes to leave out the triangles GL would cull anyway.
//
// A frame sees about half of each solid's triangles from the back. Culled by GL, they still
// cost their vertices' lighting and a triangle setup each; a software rasterizer spends a
// quarter of a large molecule's frame on them. `FrontTriangles` keeps the triangles that
// face the eye and any it cannot rule out by a clear margin, so GL draws exactly the pixels
// it drew from the whole solid.
//
// The triangles are those GL makes of the quad strips the solids used to be drawn from (one
// strip a stack of a sphere, one strip for the cylinder's side), in the same order and with
// the same diagonal, and the vertices are computed by the same float expressions: the
// pixels do not change, only the work.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/vector_math.h"

namespace gd {

struct UnitSolidVertex {
  float position[3];  // also the normal: on the unit sphere, or radial on the cylinder
  float normal[3];
  float texcoord[2];
};

struct UnitSolid {
  int slices = 0, stacks = 0;  // stacks 0: the cylinder
  std::vector<UnitSolidVertex> vertices;
  std::vector<Vec3> points;  // the vertices' positions again, for work on the CPU
  std::vector<std::uint16_t> indices;  // three per triangle, counter-clockwise seen from outside
  // The same surface as quad strips of 2 * (slices + 1) vertices each, upper0 lower0 upper1
  // ...: drawn as polygons (outlines, corner points), a quad shows no diagonal.
  std::vector<std::uint16_t> strips;
  // Per triangle: its plane, normal (not unit length) and offset, and the normal's length.
  struct Plane {
    Vec3 normal;
    float offset, length;
  };
  std::vector<Plane> planes;
  float reach = 0;         // the largest distance of a vertex from the origin
  float max_perimeter = 0;  // of the largest triangle
  float inner_radius = 0;  // of the largest ball about the origin inside every face's plane
  Vec3 bound_centre{0, 0, 0};  // a ball holding every vertex
  float bound_radius = 0;

  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// Latitude -90..90 in `stacks` bands, longitude 0..360 in `slices`; radius 1.
UnitSolid UnitSphere(int slices, int stacks);
// The side of a cylinder of radius 1 about the z axis, from z = 0 to z = 1.
UnitSolid UnitCylinder(int slices);
// The finest solid indexed by 16 bits: 256 x 256 vertices.
constexpr int kMaxUnitSolidDivisions = 255;

// Writes into `out` (room for all of the solid's indices) the triangles of `solid` that can
// face an eye at `eye` (in the solid's own coordinates) and returns how many indices it
// wrote. `mirrored`: the solid's matrix turns it inside out (negative determinant), which
// turns which side GL sees as the front. `snap_margin` (SnapMargin) keeps those that GL's
// rounding of window positions could turn to face the eye.
std::size_t FrontTriangles(const UnitSolid& solid, const Vec3& eye, bool mirrored,
                           std::span<std::uint16_t> out, float snap_margin = 0);

// GL decides which way a triangle faces from its window positions, rounded to a grid of
// sub-pixels (2^subpixel_bits a pixel, GL_SUBPIXEL_BITS, at least 4), so a triangle that
// faces away from the eye by less than that rounding can be drawn; on a solid a pixel or
// less across, that is many of them. The margin, for FrontTriangles, by which a triangle of
// `solid` must face away to be culled whatever the rounding: placed by `model_view` (eye
// space), its nearest and farthest points at depths `z_near` and `z_far` (> 0), `focal_x`
// and `focal_y` pixels a unit at depth 1. Infinite when the depths do not allow culling.
float SnapMargin(const UnitSolid& solid, const Mat4& model_view, float z_near, float z_far,
                 float focal_x, float focal_y, int subpixel_bits);

}  // namespace gd
