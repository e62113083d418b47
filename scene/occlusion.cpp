#include "scene/occlusion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gd {

bool BallHides(const OccluderBall& ball, const Vec3& point) {
  // With q = c.p and L = |p|: the ray meets the ball when q > 0 and its distance from the
  // centre, |c|^2 - q^2 / L^2, is below r^2; the point lies past where it enters when it is
  // past the centre's foot on the ray (q <= L^2) or inside the ball. Squared: no root, no
  // division, on the hot path of every vertex against every ball.
  const float q = Dot(ball.centre, point), l2 = Dot(point, point);
  const float r2 = ball.radius * ball.radius;
  if (q <= 0 || q * q <= (Dot(ball.centre, ball.centre) - r2) * l2) return false;
  if (q <= l2) return true;
  const Vec3 d = point - ball.centre;
  return Dot(d, d) <= r2;
}

bool MayHide(const OccluderBall& ball, const Vec3& centre, float radius) {
  const float ball_distance = Length(ball.centre), body_distance = Length(centre);
  if (ball_distance <= ball.radius || body_distance <= radius) return false;
  if (ball_distance - ball.radius >= body_distance + radius) return false;
  // The cones overlap when the angle between their axes is below the sum of their
  // half-angles: compared as cosines, both half-angles being below 90 degrees.
  const float sin_a = ball.radius / ball_distance, sin_b = radius / body_distance;
  const float cos_a = std::sqrt(1 - sin_a * sin_a), cos_b = std::sqrt(1 - sin_b * sin_b);
  const float cos_sum = cos_a * cos_b - sin_a * sin_b;
  return Dot(ball.centre, centre) > cos_sum * ball_distance * body_distance;
}

namespace {

// The balls' figures that BallHides needs, four balls to a row, for a loop that tests four
// at once in vector registers. Places past the last ball never hide.
struct BallRows {
  using Four = float __attribute__((vector_size(16)));
  using FourMask = std::int32_t __attribute__((vector_size(16)));
  struct Row {
    Four cx, cy, cz, r2, cc, cone;
  };
  explicit BallRows(std::span<const OccluderBall> balls) : count((balls.size() + 3) / 4) {
    for (std::size_t b = 0; b < count * 4; ++b) {
      const OccluderBall ball = b < balls.size() ? balls[b] : OccluderBall{{0, 0, 0}, 0};
      Row& row = rows[b / 4];
      const std::size_t i = b % 4;
      row.cx[i] = ball.centre.x, row.cy[i] = ball.centre.y, row.cz[i] = ball.centre.z;
      row.r2[i] = ball.radius * ball.radius;
      row.cc[i] = Dot(ball.centre, ball.centre);
      row.cone[i] = row.cc[i] - row.r2[i];
    }
  }
  std::size_t count;
  Row rows[(kMaxOccluders + 3) / 4];
};

// BallHides for every ball, as a mask; |p - c|^2 as |p|^2 - 2 c.p + |c|^2.
std::uint32_t HidingBalls(const BallRows& balls, const Vec3& p) {
  const float l2 = Dot(p, p);
  std::uint32_t mask = 0;
  for (std::size_t r = 0; r < balls.count; ++r) {
    const BallRows::Row& row = balls.rows[r];
    const BallRows::Four q = row.cx * p.x + row.cy * p.y + row.cz * p.z;
    const BallRows::FourMask in_cone = (q > 0) & (q * q > row.cone * l2);
    const BallRows::FourMask past = (q <= l2) | (l2 - 2 * q + row.cc <= row.r2);
    const BallRows::FourMask hides = in_cone & past;
    for (int i = 0; i < 4; ++i)
      mask |= static_cast<std::uint32_t>(hides[i] & 1) << (r * 4 + i);
  }
  return mask;
}

// Where balls overlap on screen, a triangle behind them may lie partly behind one and partly
// behind another. It lies in the union of their hidden sets when one ball hides its three
// corners (each set being convex), or when each of the four triangles its edges' midpoints
// cut it into does, to `depth` splits. A corner no ball hides shows: the triangle is kept.
// Two splits find most of what more would.
bool UnionHides(const BallRows& balls, const Vec3& a, const Vec3& b,
                const Vec3& c, std::uint32_t ma, std::uint32_t mb, std::uint32_t mc,
                int depth) {
  if ((ma & mb & mc) != 0) return true;
  if (ma == 0 || mb == 0 || mc == 0 || depth == 0) return false;
  const Vec3 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, ca = (c + a) * 0.5f;
  const std::uint32_t mab = HidingBalls(balls, ab), mbc = HidingBalls(balls, bc),
                      mca = HidingBalls(balls, ca);
  return UnionHides(balls, a, ab, ca, ma, mab, mca, depth - 1) &&
         UnionHides(balls, ab, b, bc, mab, mb, mbc, depth - 1) &&
         UnionHides(balls, ca, bc, c, mca, mbc, mc, depth - 1) &&
         UnionHides(balls, ab, bc, ca, mab, mbc, mca, depth - 1);
}

// Seen nearly edge-on, a triangle is a sliver on screen, and GL may give a pixel that it
// covers only by its rounding a depth far out of the triangle's own, nearer than what hides
// it: a speck of a hidden atom the picture has always had. Such a triangle is kept, so that
// the speck stays where it was. The slivers seen were edge-on to a cosine of 2e-5, their
// depth three units out; by that, one to this cosine is out by less than 0.01 units.
constexpr float kEdgeOn = 0.01f;

bool EdgeOn(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 n = Cross(b - a, c - a);
  const float facing = Dot(n, a);
  return facing * facing < kEdgeOn * kEdgeOn * Dot(n, n) * Dot(a, a);
}

Vec3 ToEye(const Mat4& to_eye, const Vec3& p) {
  const float* m = to_eye.m;
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

}  // namespace

std::size_t DropHiddenTriangles(std::span<const Vec3> vertices, const Mat4& to_eye,
                                std::span<std::uint16_t> indices, std::size_t count,
                                std::span<const OccluderBall> balls,
                                std::span<std::uint32_t> masks, std::span<Vec3> eyes) {
  if (balls.empty()) return count;
  const BallRows rows(balls.first(std::min<std::size_t>(balls.size(), kMaxOccluders)));
  const std::size_t n = std::min({vertices.size(), masks.size(), eyes.size()});
  constexpr std::uint32_t kNotYet = 1u << kMaxOccluders;
  std::fill_n(masks.begin(), n, kNotYet);
  // Only the vertices of the triangles given: the far side's are not looked at.
  const auto mask_of = [&](std::uint16_t v) {
    if (masks[v] == kNotYet) {
      eyes[v] = ToEye(to_eye, vertices[v]);
      masks[v] = HidingBalls(rows, eyes[v]);
    }
    return masks[v];
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i + 2 < count; i += 3) {
    const std::uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < n && b < n && c < n) {
      const std::uint32_t ma = mask_of(a), mb = mask_of(b), mc = mask_of(c);
      if (ma != 0 && mb != 0 && mc != 0 && !EdgeOn(eyes[a], eyes[b], eyes[c]) &&
          ((ma & mb & mc) != 0 || UnionHides(rows, eyes[a], eyes[b], eyes[c], ma, mb, mc, 2)))
        continue;
    }
    indices[kept] = a;
    indices[kept + 1] = b;
    indices[kept + 2] = c;
    kept += 3;
  }
  return kept;
}

namespace {

// How far from `from` along the unit direction `d` the disc of `radius` about the axis stays
// inside some ball, starting inside one; 0 when no ball holds the start.
float HeldLength(const Vec3& from, const Vec3& d, float radius,
                 std::span<const OccluderBall> balls) {
  float held = 0;
  for (const OccluderBall& ball : balls) {
    // The disc lies in the ball where the axis lies within radius - r of its centre.
    const float room = ball.radius - radius;
    if (room <= 0) continue;
    const Vec3 offset = from - ball.centre;
    const float q = Dot(offset, offset) - room * room;
    if (q > 0) continue;  // the start is not inside
    const float p = Dot(d, offset);
    held = std::max(held, -p + std::sqrt(std::max(0.0f, p * p - q)));
  }
  return held;
}

}  // namespace

SegmentSpan UnhiddenSpan(const Vec3& a, const Vec3& b, float radius,
                         std::span<const OccluderBall> balls) {
  const float length = Length(b - a);
  if (!(length > 0)) return {0, 1};
  const Vec3 d = (b - a) * (1 / length);
  return {HeldLength(a, d, radius, balls) / length, 1 - HeldLength(b, -d, radius, balls) / length};
}

std::optional<PixelRect> TubePixels(const Vec3& a, const Vec3& b, float radius,
                                    const Frustum& frustum, int width, int height) {
  // The box about the two end discs: along each axis a disc reaches radius * sin of the
  // angle between that axis and the tube's.
  const Vec3 d = Normalize(b - a);
  const Vec3 reach{radius * std::sqrt(std::max(0.0f, 1 - d.x * d.x)),
                   radius * std::sqrt(std::max(0.0f, 1 - d.y * d.y)),
                   radius * std::sqrt(std::max(0.0f, 1 - d.z * d.z))};
  const Vec3 lo{std::min(a.x, b.x) - reach.x, std::min(a.y, b.y) - reach.y,
                std::min(a.z, b.z) - reach.z};
  const Vec3 hi{std::max(a.x, b.x) + reach.x, std::max(a.y, b.y) + reach.y,
                std::max(a.z, b.z) + reach.z};
  if (-hi.z < frustum.znear * 1.001) return std::nullopt;
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (int corner = 0; corner < 8; ++corner) {
    const double x = corner & 1 ? hi.x : lo.x, y = corner & 2 ? hi.y : lo.y;
    const double z = corner & 4 ? hi.z : lo.z;
    // glFrustum's projection, then the viewport.
    const double nx = (2 * frustum.znear * x / -z - (frustum.right + frustum.left)) /
                      (frustum.right - frustum.left);
    const double ny = (2 * frustum.znear * y / -z - (frustum.top + frustum.bottom)) /
                      (frustum.top - frustum.bottom);
    const double wx = (nx + 1) / 2 * width, wy = (ny + 1) / 2 * height;
    x0 = std::min(x0, wx), x1 = std::max(x1, wx);
    y0 = std::min(y0, wy), y1 = std::max(y1, wy);
  }
  if (!std::isfinite(x0 + x1 + y0 + y1)) return std::nullopt;
  const auto clamp = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(limit) + 1));
  };
  return PixelRect{clamp(std::floor(x0) - 2, width), clamp(std::floor(y0) - 2, height),
                   clamp(std::ceil(x1) + 2, width), clamp(std::ceil(y1) + 2, height)};
}

}  // namespace gd
