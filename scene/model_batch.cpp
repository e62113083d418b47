/*
 * Draws a group of many spheres or pipes in a few GL calls instead of one per child. Draw
 * estimates the largest child's radius in pixels and picks a level of detail from it. Big enough
 * children are solid triangles in a display list, kept per group and compiled again when the
 * group's signature or the level changes; small ones become points or lines, gathered from the
 * children in each frame into a shared vertex buffer. Both ways pass each child's emission as the
 * GL colour. BatchMaterial must have accepted the group first, since the rest casts children by
 * kind without checking.
 */
#include "scene/model_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "scene/gl.h"

namespace gd {
namespace {

// Point sizes: spheres smaller than the largest are drawn in buckets by their radius.
constexpr std::array<float, 3> kBucketRatio = {1.0f, 0.7f, 0.45f};
constexpr int kBuckets = static_cast<int>(kBucketRatio.size());

struct Detail {
  int slices, stacks;  // stacks 0: a pipe's prism
};
// Index 0 is the point or line; then from coarse to fine.
constexpr std::array<Detail, 5> kSphereDetail = {{{0, 0}, {6, 4}, {8, 6}, {12, 8}, {16, 16}}};
constexpr std::array<Detail, 5> kPipeDetail = {{{0, 0}, {4, 0}, {6, 0}, {8, 0}, {16, 0}}};

// Two triangles per cell of the latitude and longitude grid: 6 slices by 4 stacks give 144
// vertices, 16 by 16 give 1536. Level 0 gives 0.
std::size_t SphereVertices(int d) {
  return static_cast<std::size_t>(kSphereDetail[d].slices) * kSphereDetail[d].stacks * 6;
}
std::size_t PipeVertices(int d) {
  return static_cast<std::size_t>(kPipeDetail[d].slices) * 6;
}

// Hashes the bit pattern of the float, not its value, and depends on the order of the calls.
std::uint64_t Mix(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 0x100000001B3ull;
}

// Anything that is not a sphere is taken for a pipe. A sphere's radius grows with its x scale, a
// pipe's is used as it stands, matching what the Emit and Draw functions use.
float ChildRadius(const TGLBaseSceneObject& child) {
  if (const auto* sphere = As<TGLSphere>(&child)) return sphere->Radius * std::fabs(child.Scale.x);
  return static_cast<const TGLPipe&>(child).Radius;
}

// The largest radius of the visible children.
float Largest(const TGLBaseSceneObject& group) {
  float largest = 0;
  for (int i = 0; i < group.Count(); ++i) {
    const TGLBaseSceneObject& child = *group.Children(i);
    if (child.Visible) largest = std::max(largest, ChildRadius(child));
  }
  return largest;
}

std::uint8_t Byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Everything of a child that the compiled geometry holds.
std::uint64_t Signature(const TGLBaseSceneObject& group) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < group.Count(); ++i) {
    const TGLBaseSceneObject& child = *group.Children(i);
    h = Mix(h, child.Visible ? 1.0f : 0.0f);
    // A hidden child adds only its flag, so moving or recolouring it does not force a new display
    // list, while showing it does.
    if (!child.Visible) continue;
    h = Mix(Mix(Mix(h, child.Position.x), child.Position.y), child.Position.z);
    h = Mix(h, child.Scale.x);
    const TGLMaterial* material;
    float radius;
    if (const auto* sphere = As<TGLSphere>(&child)) {
      material = &sphere->Material;
      radius = sphere->Radius * std::fabs(child.Scale.x);
    } else {
      const auto& pipe = static_cast<const TGLPipe&>(child);
      material = &pipe.Material;
      radius = pipe.Radius;
      for (const Vec3& n : pipe.Nodes) h = Mix(Mix(Mix(h, n.x), n.y), n.z);
    }
    h = Mix(h, radius);
    const Color4& e = material->FrontProperties.Emission;
    h = Mix(Mix(Mix(Mix(h, e.r), e.g), e.b), e.a);
  }
  return h;
}

// Builds the unit sphere once and copies it to each child, moved and scaled by one radius, so the
// unit position serves as the normal as well. Vertices are in the group's frame; a child's
// rotation is left out, as it would not change a sphere's shape.
void EmitSpheres(const TGLBaseSceneObject& group, int detail) {
  std::vector<Vec3> unit;  // the unit sphere's triangles, as vertices
  const auto [slices, stacks] = kSphereDetail[detail];
  for (int j = 0; j < stacks; ++j) {
    for (int i = 0; i < slices; ++i) {
      Vec3 corner[2][2];
      for (int dj = 0; dj < 2; ++dj) {
        for (int di = 0; di < 2; ++di) {
          const double lat = kPi * (j + dj) / stacks - kPi / 2;
          const double lon = 2 * kPi * (i + di) / slices;
          corner[dj][di] = {static_cast<float>(std::sin(lon) * std::cos(lat)),
                            static_cast<float>(std::sin(lat)),
                            static_cast<float>(std::cos(lon) * std::cos(lat))};
        }
      }
      // Two triangles, counter-clockwise from outside. In the rows at the poles one of the two
      // collapses to no area and draws nothing.
      for (const Vec3& v :
           {corner[0][0], corner[0][1], corner[1][1], corner[0][0], corner[1][1], corner[1][0]})
        unit.push_back(v);
    }
  }
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < group.Count(); ++i) {
    const auto& s = static_cast<const TGLSphere&>(*group.Children(i));
    const float r = s.Radius * std::fabs(s.Scale.x);
    if (!s.Visible || r <= 0) continue;
    glColor4fv(s.Material.FrontProperties.Emission.data());
    const Vec3& p = s.Position;
    for (const Vec3& v : unit) {
      glNormal3f(v.x, v.y, v.z);
      glVertex3f(p.x + v.x * r, p.y + v.y * r, p.z + v.z * r);
    }
  }
  glEnd();
}

// Makes an open prism, without caps, around each segment between two nodes. The nodes go through
// the pipe's local matrix into the group's frame, but the radius is added afterwards and so is not
// scaled by it.
void EmitPipes(const TGLBaseSceneObject& group, int detail) {
  const int sides = kPipeDetail[detail].slices;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < group.Count(); ++i) {
    const auto& pipe = static_cast<const TGLPipe&>(*group.Children(i));
    if (!pipe.Visible || pipe.Radius <= 0 || pipe.Nodes.size() < 2) continue;
    glColor4fv(pipe.Material.FrontProperties.Emission.data());
    const Mat4 local = pipe.LocalMatrix();
    for (std::size_t k = 0; k + 1 < pipe.Nodes.size(); ++k) {
      const Vec3 a = local.TransformPoint(pipe.Nodes[k]);
      const Vec3 b = local.TransformPoint(pipe.Nodes[k + 1]);
      // Equal ends give no direction to normalize.
      if (a == b) continue;
      const Vec3 z = Normalize(b - a);
      // The helper axis must not be nearly parallel to the segment, or the cross product would
      // shrink towards zero. A segment along x has z.x = 1 and takes the y axis instead.
      const Vec3 other = std::fabs(z.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
      const Vec3 x = Normalize(Cross(other, z));
      const Vec3 y = Cross(z, x);
      for (int s = 0; s < sides; ++s) {
        const double a0 = 2 * kPi * s / sides, a1 = 2 * kPi * (s + 1) / sides;
        const Vec3 n0 = x * static_cast<float>(std::cos(a0)) + y * static_cast<float>(std::sin(a0));
        const Vec3 n1 = x * static_cast<float>(std::cos(a1)) + y * static_cast<float>(std::sin(a1));
        const Vec3 quad[6][2] = {{n0, a}, {n1, a}, {n1, b}, {n0, a}, {n1, b}, {n0, b}};
        for (const auto& [n, end] : quad) {
          const Vec3 v = end + n * pipe.Radius;
          glNormal3f(n.x, n.y, n.z);
          glVertex3f(v.x, v.y, v.z);
        }
      }
    }
  }
  glEnd();
}

}  // namespace

// A group qualifies when it has enough children, all of them spheres or all pipes, and none with
// children of its own, which the batch would not draw. The first child's material is returned to
// stand for the whole group; null means the group cannot be batched.
const TGLMaterial* ModelBatch::BatchMaterial(const TGLBaseSceneObject& group) {
  if (group.Count() < kMinChildren) return nullptr;
  const SceneKind kind = group.Children(0)->Kind();
  if (kind != SceneKind::kSphere && kind != SceneKind::kPipe) return nullptr;
  for (int i = 0; i < group.Count(); ++i) {
    const TGLBaseSceneObject& child = *group.Children(i);
    if (child.Kind() != kind || child.Count() > 0) return nullptr;
  }
  return kind == SceneKind::kSphere ? &static_cast<const TGLSphere&>(*group.Children(0)).Material
                                    : &static_cast<const TGLPipe&>(*group.Children(0)).Material;
}

// Entries are keyed by the group's address. A new one starts with level -1, which no drawing asks
// for, so its empty list is compiled before the first use.
ModelBatch::Entry& ModelBatch::EntryFor(const TGLBaseSceneObject& group) {
  for (Entry& e : entries_)
    if (e.group == &group) return e;
  entries_.push_back({&group, 0, -1, glGenLists(1)});
  return entries_.back();
}

// Records the geometry without drawing it; compiling into the same list name replaces the old
// contents. The caller stores the signature, this function only the level.
void ModelBatch::Compile(const TGLBaseSceneObject& group, Entry& entry, int detail) {
  glNewList(entry.list, GL_COMPILE);
  if (group.Children(0)->Kind() == SceneKind::kSphere) {
    EmitSpheres(group, detail);
  } else {
    EmitPipes(group, detail);
  }
  glEndList();
  entry.detail = detail;
}

void ModelBatch::Draw(const TGLBaseSceneObject& group, const Mat4& model_view,
                      float pixels_per_unit) {
  const float largest = Largest(group);
  const bool spheres = group.Children(0)->Kind() == SceneKind::kSphere;
  // The largest child's radius in pixels, seen at the group's centre.
  const float depth = std::max(0.05f, -model_view.Column(3).z);
  const float radius_px = largest * Length(model_view.Column(0)) * pixels_per_unit / depth;
  const std::size_t n = static_cast<std::size_t>(group.Count());
  int detail = 0;
  if (radius_px >= (spheres ? kPointRadiusPx : kLineRadiusPx)) {
    // A radius of 0.5 at depth 25 with 1000 pixels per unit is 20 pixels, hence level 3.
    detail = radius_px < 8 ? 1 : radius_px < 16 ? 2 : radius_px < 32 ? 3 : 4;
    // Large groups step down until their vertices fit the budget, if need be to level 0, points or
    // lines. For 1000 spheres, level 4 would take 1,536,000 vertices and level 3 takes 576,000.
    while (detail > 0 &&
           (spheres ? SphereVertices(detail) : PipeVertices(detail)) * n > kVertexBudget)
      --detail;
  }
  Entry* entry = nullptr;
  // The signature walks all children, so it is worked out only when a list is to be drawn. A group
  // holds a single list, so a change of level compiles it again even if no child changed.
  if (detail > 0) {
    const std::uint64_t signature = Signature(group);
    entry = &EntryFor(group);
    if (entry->signature != signature || entry->detail != detail) {
      Compile(group, *entry, detail);
      entry->signature = signature;
    }
  }

  // Covers what the paths below change: enables, point size, line width, colour material, current
  // colour and normal, and the alpha function.
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT |
               GL_COLOR_BUFFER_BIT);
  // Set before enabling: GL's default would send the current colour to ambient and diffuse instead
  // of emission.
  glColorMaterial(GL_FRONT, GL_EMISSION);
  glEnable(GL_COLOR_MATERIAL);
  if (const TGLMaterial* m = BatchMaterial(group);
      m && m->MaterialLibrary && !m->LibMaterialName.empty() && &m->Effective() != m)
    glDisable(GL_COLOR_MATERIAL);  // a library material holds for the whole group
  if (detail > 0) {
    glCallList(entry->list);
  } else {
    // Points and lines face the viewer: one normal towards the eye, in the group's frame.
    const Vec3 eye = Normalize(model_view.Row(2));
    glNormal3f(eye.x, eye.y, eye.z);
    glDisable(GL_CULL_FACE);
    // The array pointers set below aim into vertices_, which later draws overwrite or reallocate;
    // restoring the client state keeps them from outliving this call.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (spheres) {
      DrawPoints(group, largest, radius_px);
    } else {
      DrawLines(group, largest, radius_px);
    }
    glPopClientAttrib();
  }
  glPopAttrib();
}

// Gathers the visible spheres into one array ordered by size bucket, then draws each bucket with
// its own point size, since GL takes one size per draw call.
void ModelBatch::DrawPoints(const TGLBaseSceneObject& group, float largest, float radius_px) {
  // Points that together would cover the screen many times over (a dense structure seen
  // close, atoms on top of one another) hide one another: every k-th of them shows the
  // same, at a bounded cost.
  const double side = std::max(1.0, 2.0 * radius_px);
  // The estimated area is the child count times the square of the point's width. At 2.5 times the
  // budget the stride is 3: children 0, 3, 6 and so on are drawn.
  const std::size_t stride = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil(group.Count() * side * side / kPixelBudget)));
  // Room for every child once, so that no later frame of this group allocates, whatever
  // the share drawn.
  vertices_.reserve(static_cast<std::size_t>(group.Count()));
  buckets_.reserve(kBuckets + 1);
  // Sorted by size bucket as they are gathered: a pass over the children per bucket.
  vertices_.clear();
  buckets_.clear();
  for (int b = 0; b < kBuckets; ++b) {
    buckets_.push_back(vertices_.size());
    for (int i = 0; i < group.Count(); i += static_cast<int>(stride)) {
      const auto& s = static_cast<const TGLSphere&>(*group.Children(i));
      const float r = s.Radius * std::fabs(s.Scale.x);
      if (!s.Visible || r <= 0) continue;
      // The bucket whose ratio is nearest below the sphere's share of the largest.
      int bucket = 0;
      // The limits lie midway between ratios, at 0.85 and 0.575 of the largest radius. A sphere of
      // 0.8 and one of 0.6 both land in bucket 1 and are drawn at 0.7.
      while (bucket + 1 < kBuckets &&
             r < largest * (kBucketRatio[bucket] + kBucketRatio[bucket + 1]) / 2)
        ++bucket;
      if (bucket != b) continue;
      const Color4& e = s.Material.FrontProperties.Emission;
      vertices_.push_back(
          {s.Position.x, s.Position.y, s.Position.z, {Byte(e.r), Byte(e.g), Byte(e.b), Byte(e.a)}});
    }
  }
  // The closing entry gives the last bucket its end: bucket b runs from buckets_[b] up to
  // buckets_[b + 1].
  buckets_.push_back(vertices_.size());
  // With no vertex there is no first element whose address could be taken below.
  if (vertices_.empty()) return;
  // By the group's size, not the share drawn: the driver keeps one way of drawing it.
  if (static_cast<std::size_t>(group.Count()) <= kMaxRoundPoints) {
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_ALPHA_TEST);  // round, hard-edged dots that write depth
    glAlphaFunc(GL_GREATER, 0.5f);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices_[0].x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices_[0].rgba);
  for (int b = 0; b < kBuckets; ++b) {
    const std::size_t first = buckets_[b], count = buckets_[b + 1] - first;
    if (count == 0) continue;
    // GL's point size is a diameter, hence the 2. A radius of 2 pixels gives sizes 4, 2.8 and 1.8;
    // none goes below one pixel.
    glPointSize(std::max(1.0f, 2 * radius_px * kBucketRatio[b]));
    glDrawArrays(GL_POINTS, static_cast<GLint>(first), static_cast<GLsizei>(count));
  }
}

// Turns each pipe segment into a pair of vertices of the same colour, then draws all pairs in one
// call with a single width, taken from the largest radius.
void ModelBatch::DrawLines(const TGLBaseSceneObject& group, float largest, float radius_px) {
  vertices_.reserve(2 * static_cast<std::size_t>(group.Count()));  // a bond's tube: one line
  vertices_.clear();
  double length = 0;  // of all the lines, in the group's units
  for (int i = 0; i < group.Count(); ++i) {
    const auto& pipe = static_cast<const TGLPipe&>(*group.Children(i));
    if (!pipe.Visible || pipe.Radius <= 0 || pipe.Nodes.size() < 2) continue;
    const Color4& e = pipe.Material.FrontProperties.Emission;
    const std::uint8_t rgba[4] = {Byte(e.r), Byte(e.g), Byte(e.b), Byte(e.a)};
    const Mat4 local = pipe.LocalMatrix();
    for (std::size_t k = 0; k + 1 < pipe.Nodes.size(); ++k) {
      const Vec3 a = local.TransformPoint(pipe.Nodes[k]);
      const Vec3 b = local.TransformPoint(pipe.Nodes[k + 1]);
      if (a == b) continue;
      length += Length(b - a);
      vertices_.push_back({a.x, a.y, a.z, {rgba[0], rgba[1], rgba[2], rgba[3]}});
      vertices_.push_back({b.x, b.y, b.z, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    }
  }
  if (vertices_.empty()) return;
  // As for points: lines that would cover the screen many times over thinned out.
  const float width = std::max(1.0f, 2 * radius_px);
  // radius_px / largest is the number of pixels per group unit, so this is the area of all lines
  // together. With radius 0.2 shown as 0.5 pixels, 1000 units of line cover 2500 pixels at width
  // 1.
  const double pixels = length * (largest > 0 ? radius_px / largest : 0) * width;
  const auto stride = static_cast<std::size_t>(std::ceil(pixels / kPixelBudget));
  if (stride > 1) {
    std::size_t kept = 0;
    // Keeps whole pairs, so no line joins ends of different segments. Stride 3 keeps vertices 0,
    // 1, 6, 7 and so on; kept never passes i, so compacting in place is sound.
    for (std::size_t i = 0; i + 1 < vertices_.size(); i += 2 * stride) {
      vertices_[kept++] = vertices_[i];
      vertices_[kept++] = vertices_[i + 1];
    }
    vertices_.resize(kept);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices_[0].x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices_[0].rgba);
  glLineWidth(width);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices_.size()));
}

// Needs the context that owns the lists to be current. Afterwards a group drawn again gets a new
// entry and list.
void ModelBatch::Release() {
  for (const Entry& e : entries_) glDeleteLists(e.list, 1);
  entries_.clear();
}

}  // namespace gd
