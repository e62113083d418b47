/*
 * Builds, combines and applies the scene's affine transforms. The builders start from a default
 * Mat4, which is the identity, and overwrite only the entries that differ. In a product the
 * right-hand matrix acts first: (A * B) moves a point by B, then by A. TransformPoint reads the
 * top three rows and never divides by w, so it suits affine matrices, not projections.
 */
#include "scene/vector_math.h"

namespace gd {

Vec3 Normalize(const Vec3& v) {
  const float len = Length(v);
  return len > 0 ? v * (1.0f / len) : v;
}

Vec3 RotateAbout(const Vec3& v, const Vec3& axis, double radians) {
  // Rodrigues' formula.
  const double c = std::cos(radians), s = std::sin(radians);
  const Vec3 kxv = Cross(axis, v);
  const double kdv = Dot(axis, v) * (1 - c);
  return {static_cast<float>(v.x * c + kxv.x * s + axis.x * kdv),
          static_cast<float>(v.y * c + kxv.y * s + axis.y * kdv),
          static_cast<float>(v.z * c + kxv.z * s + axis.z * kdv)};
}

Color4 Lerp(const Color4& a, const Color4& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

void Mat4::SetColumn(int c, const Vec3& v, float w) {
  m[c * 4] = v.x;
  m[c * 4 + 1] = v.y;
  m[c * 4 + 2] = v.z;
  m[c * 4 + 3] = w;
}

Mat4 Mat4::Translation(const Vec3& t) {
  Mat4 r;
  r.SetColumn(3, t, 1);
  return r;
}

Mat4 Mat4::Scaling(const Vec3& s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

Mat4 Mat4::Rotation(const Vec3& unit_axis, double radians) {
  Mat4 r;
  // A matrix's columns are the images of the x, y and z axes, so turning each axis gives the
  // rotation.
  r.SetColumn(0, RotateAbout({1, 0, 0}, unit_axis, radians), 0);
  r.SetColumn(1, RotateAbout({0, 1, 0}, unit_axis, radians), 0);
  r.SetColumn(2, RotateAbout({0, 0, 1}, unit_axis, radians), 0);
  return r;
}

Mat4 Mat4::LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up) {
  const Vec3 forward = Normalize(centre - eye);
  const Vec3 side = Normalize(Cross(forward, up));
  const Vec3 true_up = Cross(side, forward);
  Mat4 r;
  // The rows are side, up and minus forward, as the eye looks down -z. From (0, 0, 5) towards the
  // origin, forward is (0, 0, -1) and m[14] is -5, so the origin lands five units ahead.
  for (int c = 0; c < 3; ++c) {
    r.m[c * 4 + 0] = (&side.x)[c];
    r.m[c * 4 + 1] = (&true_up.x)[c];
    r.m[c * 4 + 2] = -(&forward.x)[c];
  }
  r.m[12] = -Dot(side, eye);
  r.m[13] = -Dot(true_up, eye);
  r.m[14] = Dot(forward, eye);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, c);
      r.at(row, c) = sum;
    }
  }
  return r;
}

Vec3 Mat4::TransformPoint(const Vec3& p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::TransformVector(const Vec3& v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::AffineInverse() const {
  // Inverse of the 3x3 part by cofactors, then the translation moved back through it.
  const Vec3 c0 = Column(0), c1 = Column(1), c2 = Column(2);
  // These cross products, divided by the determinant, are the inverse's rows. For a uniform scale
  // of 2, r0 is (4, 0, 0) and det is 8, giving 0.5.
  const Vec3 r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
  const float det = Dot(c0, r0);
  if (det == 0) return {};
  const float inv = 1.0f / det;
  Mat4 r;
  for (int c = 0; c < 3; ++c) {
    r.at(0, c) = (&r0.x)[c] * inv;
    r.at(1, c) = (&r1.x)[c] * inv;
    r.at(2, c) = (&r2.x)[c] * inv;
  }
  // From p = A q + t follows q = A⁻¹ p - A⁻¹ t; the 3x3 part must be filled in before this.
  r.SetColumn(3, -r.TransformVector(Column(3)), 1);
  return r;
}

}  // namespace gd
