// Small vector and matrix maths for the scene: 3- and 4-component float vectors, RGBA
// colours and 4x4 matrices stored column by column, as OpenGL takes them (glLoadMatrixf).
// Points are columns: M * p. Angles passed in are radians unless a name says degrees.
//
// Not here: quaternions, projections other than the frustum, anything SIMD.
#pragma once

#include <cmath>

namespace gd {

constexpr double kPi = 3.14159265358979323846;
constexpr double DegToRad(double degrees) {
  return degrees * kPi / 180.0;
}

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec3&) const = default;
};

constexpr float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& v) {
  return std::sqrt(Dot(v, v));
}
// The zero vector stays zero.
Vec3 Normalize(const Vec3& v);
// `v` turned by `radians` about the unit vector `axis`, counter-clockwise seen from the
// axis' tip (right-hand rule).
Vec3 RotateAbout(const Vec3& v, const Vec3& axis, double radians);

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vec4&) const = default;
};

// Red, green, blue, alpha; 0..1 is the usual range but values above 1 are kept (an
// emission of 255 means full strength once the lit colour is clamped).
struct Color4 {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr bool operator==(const Color4&) const = default;
  const float* data() const { return &r; }
};

// Linear blend: t = 0 gives `a`, t = 1 gives `b`.
Color4 Lerp(const Color4& a, const Color4& b, float t);

struct Mat4 {
  // Column-major: element (row r, column c) is m[c * 4 + r].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Vec3 Column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }
  Vec3 Row(int r) const { return {m[r], m[4 + r], m[8 + r]}; }
  void SetColumn(int c, const Vec3& v, float w);

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(const Vec3& t);
  static Mat4 Scaling(const Vec3& s);
  static Mat4 Rotation(const Vec3& unit_axis, double radians);
  // The view matrix of an eye at `eye` looking at `centre` with `up` pointing up on screen.
  static Mat4 LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up);

  Mat4 operator*(const Mat4& o) const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 TransformVector(const Vec3& v) const;  // no translation
  // Inverse of a matrix whose last row is (0, 0, 0, 1); the identity when singular.
  Mat4 AffineInverse() const;
};

}  // namespace gd
