// Triangles that a nearer opaque ball hides entirely, found before they are drawn.
//
// In a ball-and-stick model the near atoms cover much of the far ones. The depth test keeps
// those triangles out of the picture, but a software rasterizer still sets each of them up
// and tests every pixel they cover. A ball, seen from the eye at the origin, hides the set
// of points beyond its near surface inside its cone of sight; that set is convex, so a
// triangle whose three corners lie in it lies in it whole, and none of its pixels can show.
// The balls given here must lie inside what is drawn (a solid's inscribed ball, shrunk by a
// margin that outweighs the depth buffer's steps) and be drawn opaque in the same run: then
// leaving the triangle out changes no pixel and no depth value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "scene/projection.h"
#include "scene/vector_math.h"

namespace gd {

constexpr std::size_t kMaxOccluders = 31;

struct OccluderBall {
  Vec3 centre;  // eye space: the eye at the origin
  float radius;
};

// Whether the ray from the eye to `point` enters `ball` before reaching it.
bool BallHides(const OccluderBall& ball, const Vec3& point);

// Whether a ball can hide anything of a body inside the sphere `centre`, `radius` (eye
// space): their cones of sight overlap and the ball does not lie wholly behind the body.
bool MayHide(const OccluderBall& ball, const Vec3& centre, float radius);

// Keeps, of the first `count` indices (three per triangle), the triangles the balls do not
// hide whole (one ball, or several that overlap on screen each hiding a part), packed at
// the front, and returns how many indices remain. The indices refer to `vertices`, which
// `to_eye` takes into eye space; `masks` and `eyes` have room for one per vertex. At most
// kMaxOccluders balls are looked at. A triangle seen nearly edge-on is kept whatever hides
// it: GL's rounding can give it a stray pixel in front.
std::size_t DropHiddenTriangles(std::span<const Vec3> vertices, const Mat4& to_eye,
                                std::span<std::uint16_t> indices, std::size_t count,
                                std::span<const OccluderBall> balls,
                                std::span<std::uint32_t> masks, std::span<Vec3> eyes);

// A bond's tube runs from one atom's centre to the other's, and each end lies inside its
// atom. Of the tube of `radius` about the segment from `a` to `b` (eye space), what no
// single ball holds: the shares of the segment's length where it begins and ends, begin >=
// end when the balls hold it whole.
struct SegmentSpan {
  float begin, end;
};
SegmentSpan UnhiddenSpan(const Vec3& a, const Vec3& b, float radius,
                         std::span<const OccluderBall> balls);

// A rectangle of window pixels, GL's way up (row 0 at the bottom); x1 and y1 excluded.
struct PixelRect {
  int x0, y0, x1, y1;
};
// The pixels the tube of `radius` about the segment from `a` to `b` (eye space) can cover
// in a view of `width` x `height` pixels drawn with `frustum`, with a margin of a pixel
// or more; nothing when the tube reaches the near plane.
std::optional<PixelRect> TubePixels(const Vec3& a, const Vec3& b, float radius,
                                    const Frustum& frustum, int width, int height);

}  // namespace gd
