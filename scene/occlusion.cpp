#include "scene/occlusion.h"

#include <algorithm>
#include <cmath>

namespace gd {

bool BallHides(const OccluderBall& ball, const Vec3& point) {
  const float distance = Length(point);
  if (distance <= 0) return false;
  const float along = Dot(ball.centre, point) / distance;  // the centre's place on the ray
  if (along <= 0) return false;
  const float off_ray = Dot(ball.centre, ball.centre) - along * along;
  const float chord = ball.radius * ball.radius - off_ray;
  if (chord <= 0) return false;
  return distance >= along - std::sqrt(chord);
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

std::size_t DropHiddenTriangles(std::span<const Vec3> vertices, std::span<std::uint16_t> indices,
                                std::size_t count, std::span<const OccluderBall> balls,
                                std::span<std::uint32_t> masks) {
  const std::size_t used = std::min<std::size_t>(balls.size(), 32);
  if (used == 0) return count;
  const std::size_t n = std::min(vertices.size(), masks.size());
  for (std::size_t v = 0; v < n; ++v) {
    std::uint32_t mask = 0;
    for (std::size_t b = 0; b < used; ++b)
      if (BallHides(balls[b], vertices[v])) mask |= 1u << b;
    masks[v] = mask;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i + 2 < count; i += 3) {
    const std::uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    const bool known = a < n && b < n && c < n;
    if (known && (masks[a] & masks[b] & masks[c]) != 0) continue;
    indices[kept] = a;
    indices[kept + 1] = b;
    indices[kept + 2] = c;
    kept += 3;
  }
  return kept;
}

}  // namespace gd
