/*
 * Orientation is held as two unit vectors in the parent's frame, and the matrices are built from
 * them afresh at each call, with nothing cached. Every setter and rotation ends in
 * PerpendicularUnit, which keeps the pair at right angles and stops rounding from building up.
 * World values come from walking up the parents.
 */
#include "scene/scene_object.h"

namespace gd {
namespace {

// `v` without its component along the unit vector `axis`, normalised; when `v` is
// parallel to the axis, any unit vector perpendicular to it.
Vec3 PerpendicularUnit(const Vec3& v, const Vec3& axis) {
  Vec3 p = v - axis * Dot(v, axis);
  if (Length(p) < 1e-6f) {
    // The 0.9 limit keeps the substitute well away from the axis. Setting direction (0, 1, 0)
    // while up is (0, 1, 0) leaves no remainder, so up becomes (1, 0, 0).
    const Vec3 other = std::abs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    p = other - axis * Dot(other, axis);
  }
  return Normalize(p);
}

}  // namespace

TGLBaseSceneObject::~TGLBaseSceneObject() = default;

void TGLBaseSceneObject::SetDirection(const Vec3& direction) {
  // A zero vector has no direction to normalise, so the old orientation stays.
  if (Length(direction) == 0) return;
  direction_ = Normalize(direction);
  up_ = PerpendicularUnit(up_, direction_);
}

void TGLBaseSceneObject::SetUp(const Vec3& up) {
  if (Length(up) == 0) return;
  up_ = PerpendicularUnit(up, direction_);
}

Mat4 TGLBaseSceneObject::LocalMatrix() const {
  Mat4 m;
  // The default up (0, 1, 0) and direction (0, 0, 1) give (1, 0, 0) here, so an untouched object
  // gets the identity.
  m.SetColumn(0, Cross(up_, direction_) * Scale.x, 0);
  m.SetColumn(1, up_ * Scale.y, 0);
  m.SetColumn(2, direction_ * Scale.z, 0);
  m.SetColumn(3, Position, 1);
  return m;
}

Mat4 TGLBaseSceneObject::AbsoluteMatrix() const {
  return parent_ ? parent_->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 TGLBaseSceneObject::AbsolutePosition() const {
  return parent_ ? parent_->AbsoluteMatrix().TransformPoint(Position) : Position;
}

Vec3 TGLBaseSceneObject::AbsoluteUp() const {
  // The parents' scales can stretch the vector, hence the second normalising.
  return parent_ ? Normalize(parent_->AbsoluteMatrix().TransformVector(up_)) : up_;
}

void TGLBaseSceneObject::Turn(double degrees) {
  direction_ = Normalize(RotateAbout(direction_, up_, DegToRad(degrees)));
  up_ = PerpendicularUnit(up_, direction_);
}

void TGLBaseSceneObject::Roll(double degrees) {
  up_ = PerpendicularUnit(RotateAbout(up_, direction_, DegToRad(degrees)), direction_);
}

void TGLBaseSceneObject::Pitch(double degrees) {
  // The side axis is already in the parent's frame, as both vectors are.
  RotateInParent(Cross(up_, direction_), DegToRad(degrees));
}

void TGLBaseSceneObject::RotateInParent(const Vec3& axis, double radians) {
  const Vec3 unit = Normalize(axis);
  direction_ = Normalize(RotateAbout(direction_, unit, radians));
  up_ = PerpendicularUnit(RotateAbout(up_, unit, radians), direction_);
}

void TGLBaseSceneObject::DeleteChildren() {
  children_.clear();
}

TGLBaseSceneObject* TGLBaseSceneObject::FindChild(std::string_view name) {
  // Without this an empty name would match the first unnamed object.
  if (name.empty()) return nullptr;
  if (Name == name) return this;
  for (const auto& c : children_) {
    if (TGLBaseSceneObject* found = c->FindChild(name)) return found;
  }
  return nullptr;
}

void TGLBaseSceneObject::Adopt(std::unique_ptr<TGLBaseSceneObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void TGLBaseSceneObject::Progress(double dt, double t) {
  // Indices, not iterators: an event may delete children of this object.
  for (int i = Count() - 1; i >= 0; --i) {
    // Rechecked because a later child's step may have shortened the list.
    if (i < Count()) children_[i]->Progress(dt, t);
  }
  // These two loops use iterators, so a DoProgress must not add behaviours or effects to this same
  // object.
  for (const auto& b : behaviours_) b->DoProgress(dt, t);
  for (const auto& e : effects_) e->DoProgress(dt, t);
  if (OnProgress) OnProgress(dt, t);
}

}  // namespace gd
