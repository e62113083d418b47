/*
 * PickObject turns each pixel near the point into a world-space ray, and Cast walks the whole tree
 * with it, carrying the world matrix down. HitObject moves the ray into each object's own frame
 * and picks the test by kind. One Hit is shared by all the rays, so the smallest depth wins even
 * if a neighbouring pixel found it, not the centre one.
 */
#include "scene/picking.h"

#include <cmath>
#include <optional>

#include "scene/projection.h"
#include "scene/space_text.h"
#include "scene/torus.h"

namespace gd {
namespace {

struct Ray {
  Vec3 origin, direction;  // direction scaled so that t is the depth in front of the eye
};

struct Hit {
  const TGLBaseSceneObject* object = nullptr;
  float depth = 0;
};

// The ray is o + t * d, with d not necessarily of unit length. For radius 1, o = (0, 0, 5) and d =
// (0, 0, -1), disc is 4 and the roots are 4 and 6; the far root serves when the origin is inside
// the sphere.
std::optional<float> HitSphere(const TGLSphere& sphere, const Vec3& o, const Vec3& d) {
  const float a = Dot(d, d), b = 2 * Dot(o, d), c = Dot(o, o) - sphere.Radius * sphere.Radius;
  const float disc = b * b - 4 * a * c;
  if (sphere.Radius <= 0 || disc < 0 || a == 0) return std::nullopt;
  const float root = std::sqrt(disc);
  const float t0 = (-b - root) / (2 * a), t1 = (-b + root) / (2 * a);
  if (t0 >= 0) return t0;
  if (t1 >= 0) return t1;
  return std::nullopt;
}

std::optional<float> HitObject(const TGLBaseSceneObject& object, const Mat4& world,
                               const Ray& ray) {
  // In the object's own frame the ray keeps its parameter: t stays the eye depth.
  const Mat4 to_local = world.AffineInverse();
  const Vec3 o = to_local.TransformPoint(ray.origin);
  const Vec3 d = to_local.TransformVector(ray.direction);
  if (const auto* sphere = As<TGLSphere>(&object)) return HitSphere(*sphere, o, d);
  if (const auto* torus = As<TGLTorus>(&object)) return IntersectRay(torus->Mesh(), o, d, 0);
  if (const auto* text = As<TGLSpaceText>(&object))
    return text->Mesh() != nullptr ? IntersectRay(*text->Mesh(), o, d, 0) : std::nullopt;
  return std::nullopt;
}

void Cast(const TGLBaseSceneObject& object, const Mat4& parent_world, const Ray& ray, float znear,
          float zfar, Hit& best) {
  // Returning here also skips the children, as hiding covers the subtree.
  if (!object.Visible) return;
  const Mat4 world = parent_world * object.LocalMatrix();
  // The strict comparison lets the first object visited keep a tie, parents before their children.
  if (const std::optional<float> t = HitObject(object, world, ray);
      t && *t >= znear && *t <= zfar && (best.object == nullptr || *t < best.depth))
    best = {&object, *t};
  for (int i = 0; i < object.Count(); ++i) Cast(*object.Children(i), world, ray, znear, zfar, best);
}

}  // namespace

const TGLBaseSceneObject* PickObject(const TGLSceneViewer& viewer, int x, int y) {
  const TGLCamera* camera = viewer.Camera;
  if (camera == nullptr) return nullptr;
  const int w = viewer.Width(), h = viewer.Height();
  const Frustum f = FocalLengthFrustum(w, h, camera->FocalLength(), camera->DepthOfView);
  const Mat4 eye_to_world = camera->ViewMatrix().AffineInverse();
  const Vec3 eye = eye_to_world.TransformPoint({0, 0, 0});
  const TGLBaseSceneObject& root = RootOf(*camera);
  Hit best;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      // This also skips every pixel of a view with zero width or height, before the divisions
      // below.
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      // The pixel's centre on the near plane, in eye coordinates.
      const double ex = f.left + (px + 0.5) / w * (f.right - f.left);
      // Rows count downwards from the top while eye y points up, hence the subtraction.
      const double ey = f.top - (py + 0.5) / h * (f.top - f.bottom);
      // Dividing by znear brings z to -1, so a ray parameter of 5 means a depth of 5, comparable
      // with znear and zfar.
      const Vec3 d_eye{static_cast<float>(ex / f.znear), static_cast<float>(ey / f.znear), -1};
      const Ray ray{eye, eye_to_world.TransformVector(d_eye)};
      Cast(root, Mat4::Identity(), ray, static_cast<float>(f.znear), static_cast<float>(f.zfar),
           best);
    }
  }
  return best.object;
}

}  // namespace gd
