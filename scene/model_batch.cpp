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
constexpr int kLists = static_cast<int>(kBucketRatio.size());

struct Detail {
  int slices, stacks;  // stacks 0: a pipe's prism
};
// Index 0 is the point or line; then from coarse to fine.
constexpr std::array<Detail, 5> kSphereDetail = {{{0, 0}, {6, 4}, {8, 6}, {12, 8}, {16, 16}}};
constexpr std::array<Detail, 5> kPipeDetail = {{{0, 0}, {4, 0}, {6, 0}, {8, 0}, {16, 0}}};

std::size_t SphereVertices(int d) {
  return static_cast<std::size_t>(kSphereDetail[d].slices) * kSphereDetail[d].stacks * 6;
}
std::size_t PipeVertices(int d) {
  return static_cast<std::size_t>(kPipeDetail[d].slices) * 6;
}

std::uint64_t Mix(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 0x100000001B3ull;
}

// Everything of a child that the compiled geometry holds.
std::uint64_t Signature(const TGLBaseSceneObject& group, float& largest) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  largest = 0;
  for (int i = 0; i < group.Count(); ++i) {
    const TGLBaseSceneObject& child = *group.Children(i);
    h = Mix(h, child.Visible ? 1.0f : 0.0f);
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
    largest = std::max(largest, radius);
    const Color4& e = material->FrontProperties.Emission;
    h = Mix(Mix(Mix(Mix(h, e.r), e.g), e.b), e.a);
  }
  return h;
}

void EmitSpheres(const TGLBaseSceneObject& group, int detail, int bucket, float largest) {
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
      for (const Vec3& v :
           {corner[0][0], corner[0][1], corner[1][1], corner[0][0], corner[1][1], corner[1][0]})
        unit.push_back(v);
    }
  }
  glBegin(detail == 0 ? GL_POINTS : GL_TRIANGLES);
  for (int i = 0; i < group.Count(); ++i) {
    const auto& s = static_cast<const TGLSphere&>(*group.Children(i));
    const float r = s.Radius * std::fabs(s.Scale.x);
    if (!s.Visible || r <= 0) continue;
    if (detail == 0) {
      // The bucket whose ratio is nearest below the sphere's share of the largest.
      int b = 0;
      while (b + 1 < kLists && r < largest * (kBucketRatio[b] + kBucketRatio[b + 1]) / 2) ++b;
      if (b != bucket) continue;
    }
    glColor4fv(s.Material.FrontProperties.Emission.data());
    const Vec3& p = s.Position;
    if (detail == 0) {
      glVertex3f(p.x, p.y, p.z);
      continue;
    }
    for (const Vec3& v : unit) {
      glNormal3f(v.x, v.y, v.z);
      glVertex3f(p.x + v.x * r, p.y + v.y * r, p.z + v.z * r);
    }
  }
  glEnd();
}

void EmitPipes(const TGLBaseSceneObject& group, int detail) {
  const int sides = kPipeDetail[detail].slices;
  glBegin(detail == 0 ? GL_LINES : GL_TRIANGLES);
  for (int i = 0; i < group.Count(); ++i) {
    const auto& pipe = static_cast<const TGLPipe&>(*group.Children(i));
    if (!pipe.Visible || pipe.Radius <= 0 || pipe.Nodes.size() < 2) continue;
    glColor4fv(pipe.Material.FrontProperties.Emission.data());
    const Mat4 local = pipe.LocalMatrix();
    for (std::size_t k = 0; k + 1 < pipe.Nodes.size(); ++k) {
      const Vec3 a = local.TransformPoint(pipe.Nodes[k]);
      const Vec3 b = local.TransformPoint(pipe.Nodes[k + 1]);
      if (a == b) continue;
      if (detail == 0) {
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        continue;
      }
      const Vec3 z = Normalize(b - a);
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

ModelBatch::Entry& ModelBatch::EntryFor(const TGLBaseSceneObject& group) {
  for (Entry& e : entries_)
    if (e.group == &group) return e;
  entries_.push_back({&group, 0, -1, 0, glGenLists(kLists), 0});
  return entries_.back();
}

void ModelBatch::Compile(const TGLBaseSceneObject& group, Entry& entry, int detail, float largest) {
  const bool spheres = group.Children(0)->Kind() == SceneKind::kSphere;
  for (int b = 0; b < kLists; ++b) {
    glNewList(entry.list + b, GL_COMPILE);
    if (spheres && (detail == 0 || b == 0)) EmitSpheres(group, detail, b, largest);
    if (!spheres && b == 0) EmitPipes(group, detail);
    glEndList();
  }
  entry.detail = detail;
}

void ModelBatch::Draw(const TGLBaseSceneObject& group, const Mat4& model_view,
                      float pixels_per_unit) {
  float largest = 0;
  const std::uint64_t signature = Signature(group, largest);
  const bool spheres = group.Children(0)->Kind() == SceneKind::kSphere;
  // The largest child's radius in pixels, seen at the group's centre.
  const float depth = std::max(0.05f, -model_view.Column(3).z);
  const float radius_px = largest * Length(model_view.Column(0)) * pixels_per_unit / depth;
  const std::size_t n = static_cast<std::size_t>(group.Count());
  int detail = 0;
  if (radius_px >= (spheres ? kPointRadiusPx : kLineRadiusPx)) {
    detail = radius_px < 8 ? 1 : radius_px < 16 ? 2 : radius_px < 32 ? 3 : 4;
    while (detail > 0 &&
           (spheres ? SphereVertices(detail) : PipeVertices(detail)) * n > kVertexBudget)
      --detail;
  }
  Entry& entry = EntryFor(group);
  if (entry.signature != signature || entry.detail != detail) {
    Compile(group, entry, detail, largest);
    entry.signature = signature;
  }

  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT |
               GL_COLOR_BUFFER_BIT);
  glColorMaterial(GL_FRONT, GL_EMISSION);
  glEnable(GL_COLOR_MATERIAL);
  if (const TGLMaterial* m = BatchMaterial(group);
      m && m->MaterialLibrary && !m->LibMaterialName.empty() && &m->Effective() != m)
    glDisable(GL_COLOR_MATERIAL);  // a library material holds for the whole group
  if (detail == 0) {
    // Points and lines face the viewer: one normal towards the eye, in the group's frame.
    const Vec3 eye = Normalize(model_view.Row(2));
    glNormal3f(eye.x, eye.y, eye.z);
    glDisable(GL_CULL_FACE);
  }
  if (detail == 0 && spheres) {
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_ALPHA_TEST);  // round, hard-edged dots that write depth
    glAlphaFunc(GL_GREATER, 0.5f);
    for (int b = 0; b < kLists; ++b) {
      glPointSize(std::max(1.0f, 2 * radius_px * kBucketRatio[b]));
      glCallList(entry.list + b);
    }
  } else {
    if (detail == 0) glLineWidth(std::max(1.0f, 2 * radius_px));
    glCallList(entry.list);
  }
  glPopAttrib();
}

void ModelBatch::Release() {
  for (const Entry& e : entries_) glDeleteLists(e.list, kLists);
  entries_.clear();
}

}  // namespace gd
