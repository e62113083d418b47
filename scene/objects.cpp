/*
 * Derives the camera's view and its turning of the target from absolute positions in the object
 * tree, worked out at each call. ViewMatrix takes its aim from AbsoluteTargetPosition, so setting
 * or clearing TargetObject changes the view at the next call.
 */
#include "scene/objects.h"

namespace gd {

Vec3 TGLCamera::AbsoluteTargetPosition() const {
  if (TargetObject) return TargetObject->AbsolutePosition();
  // One unit ahead is enough, since only the line of sight matters: an unrotated camera at (0, 0,
  // 5) with direction (0, 0, -1) aims at (0, 0, 4).
  return AbsolutePosition() + Normalize(AbsoluteMatrix().TransformVector(Direction()));
}

Mat4 TGLCamera::ViewMatrix() const {
  return Mat4::LookAt(AbsolutePosition(), AbsoluteTargetPosition(), AbsoluteUp());
}

void TGLCamera::RotateTarget(double pitch, double turn, double roll) {
  if (!TargetObject) return;
  const Vec3 d = Normalize(TargetObject->AbsolutePosition() - AbsolutePosition());
  const Vec3 r = Normalize(Cross(d, AbsoluteUp()));
  // Already of unit length, because r and d are perpendicular unit vectors.
  const Vec3 u = Cross(r, d);
  // The target's direction and up live in its parent's frame: bring the axes there.
  const TGLBaseSceneObject* parent = TargetObject->Parent();
  const Mat4 to_parent = parent ? parent->AbsoluteMatrix().AffineInverse() : Mat4::Identity();
  // The axes are fixed before the first turn, so roll does not tilt the axes of turn and pitch;
  // reordering the rows changes the result.
  const struct {
    double degrees;
    Vec3 axis;
  } steps[] = {{roll, d}, {turn, u}, {pitch, r}};
  for (const auto& step : steps) {
    if (step.degrees != 0)
      TargetObject->RotateInParent(to_parent.TransformVector(step.axis), DegToRad(step.degrees));
  }
}

// An object without a parent is its own root.
const TGLBaseSceneObject& RootOf(const TGLBaseSceneObject& object) {
  const TGLBaseSceneObject* o = &object;
  while (o->Parent()) o = o->Parent();
  return *o;
}

}  // namespace gd
