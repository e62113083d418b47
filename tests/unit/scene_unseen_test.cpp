// What the renderer leaves out of a solid before GL sees it: the triangles facing away from
// the eye and those a nearer ball hides whole, and the ends of a bond's tube inside its
// atoms. Leaving out one that shows would cut a hole
// in an atom, so the checks here are that nothing seen is ever left out, over many eyes and
// balls, and that what is left out is a good share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "scene/occlusion.h"
#include "scene/unit_solid.h"

namespace gd {
namespace {

Vec3 Corner(const UnitSolid& solid, std::size_t index) {
  return solid.points[solid.indices[index]];
}

// The side of the triangle the eye is on, in double: > 0 in front.
double Facing(const UnitSolid& solid, std::size_t first, const Vec3& eye) {
  const Vec3 a = Corner(solid, first), b = Corner(solid, first + 1), c = Corner(solid, first + 2);
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return nx * (eye.x - a.x) + ny * (eye.y - a.y) + nz * (eye.z - a.z);
}

TEST(UnitSolidTest, SphereAndCylinderAreClosedOutwardFacingGrids) {
  const UnitSolid sphere = UnitSphere(16, 16);
  EXPECT_EQ(sphere.vertices.size(), 17u * 17u);
  EXPECT_EQ(sphere.TriangleCount(), 16 * 16 * 2);
  EXPECT_EQ(sphere.strips.size(), 16u * 34u);
  // The largest ball inside every face: below 1, above the 16-gon's cos(pi/16) squared.
  EXPECT_LT(sphere.inner_radius, 1.0f);
  EXPECT_GT(sphere.inner_radius, 0.96f);
  for (std::size_t i = 0; i < sphere.indices.size(); i += 3)
    EXPECT_LE(Facing(sphere, i, {0, 0, 0}), 1e-9) << "triangle " << i / 3 << " faces inward";

  const UnitSolid cylinder = UnitCylinder(16);
  EXPECT_EQ(cylinder.vertices.size(), 34u);
  EXPECT_EQ(cylinder.TriangleCount(), 32);
  for (std::size_t i = 0; i < cylinder.indices.size(); i += 3)
    EXPECT_LT(Facing(cylinder, i, {0, 0, 0.5f}), 0) << "triangle " << i / 3 << " faces inward";
}

TEST(UnitSolidTest, NoTriangleFacingTheEyeIsLeftOut) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (const UnitSolid& solid : {UnitSphere(16, 16), UnitSphere(5, 3), UnitCylinder(16)}) {
    std::vector<std::uint16_t> out(solid.indices.size());
    for (int trial = 0; trial < 2000; ++trial) {
      Vec3 direction{unit(random), unit(random), unit(random)};
      if (Length(direction) < 0.1f) continue;
      // From just outside the surface to far away.
      const float distance = 1.001f + std::pow(10.0f, 3 * (unit(random) + 1) / 2) - 1;
      const Vec3 eye = Normalize(direction) * distance;
      const bool mirrored = trial % 2 == 1;
      const std::size_t kept = FrontTriangles(solid, eye, mirrored, out);
      // The kept triangles come in the solid's order.
      std::vector<bool> is_kept(solid.indices.size() / 3);
      for (std::size_t i = 0, t = 0; i < kept; i += 3, ++t) {
        while (t < is_kept.size() && !std::equal(&out[i], &out[i] + 3, &solid.indices[3 * t])) ++t;
        ASSERT_LT(t, is_kept.size());
        is_kept[t] = true;
      }
      for (std::size_t t = 0; t < is_kept.size(); ++t) {
        const double side = Facing(solid, 3 * t, eye) * (mirrored ? -1 : 1);
        if (side > 0) EXPECT_TRUE(is_kept[t]) << "triangle " << t << " seen from " << distance;
      }
    }
  }
}

TEST(UnitSolidTest, FromAfarAboutHalfTheSphereIsLeftOut) {
  const UnitSolid sphere = UnitSphere(16, 16);
  std::vector<std::uint16_t> out(sphere.indices.size());
  const std::size_t kept = FrontTriangles(sphere, {3, 4, 20}, false, out) / 3;
  EXPECT_GT(kept, 200u);
  EXPECT_LT(kept, 300u);
  const std::size_t inside_out = FrontTriangles(sphere, {3, 4, 20}, true, out) / 3;
  EXPECT_GT(inside_out, 200u);
  EXPECT_LT(inside_out, 300u);
}

// Twice the signed window area of a triangle (counter-clockwise positive), its corners
// placed by `m` and seen through a lens of `focal` pixels, each corner moved by `shift`.
double WindowArea(const UnitSolid& solid, std::size_t first, const Mat4& m, double focal,
                  const double (&shift)[3][2]) {
  double x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    const Vec3 p = m.TransformPoint(Corner(solid, first + k));
    x[k] = focal * p.x / -p.z + shift[k][0];
    y[k] = focal * p.y / -p.z + shift[k][1];
  }
  return (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
}

// GL culls by the winding of the rounded window positions. Solids from a twentieth of a
// pixel to hundreds across, turned and mirrored: every triangle left out stays clockwise
// however GL's rounding (16 or 256 steps a pixel) moves its corners, and on a large solid
// the margin still leaves out most of the far side.
TEST(UnitSolidTest, NoTriangleGLsRoundingCouldTurnToTheEyeIsLeftOut) {
  std::mt19937 random(8);
  std::uniform_real_distribution<float> unit(-1, 1);
  constexpr double kFocal = 800;
  for (const UnitSolid& solid : {UnitSphere(16, 16), UnitCylinder(16)}) {
    std::vector<std::uint16_t> out(solid.indices.size());
    for (const int bits : {4, 8}) {
      const double d = std::ldexp(1.0, -bits);
      for (int trial = 0; trial < 400; ++trial) {
        // The solid's size on screen, 0.05 to 500 pixels, ten units ahead.
        const float scale = 10 * std::pow(10.0f, 2 * unit(random) + 0.7f) / kFocal;
        const Vec3 axis = Normalize(Vec3{unit(random), unit(random), unit(random) + 2});
        const Vec3 stretch{scale * (trial % 2 ? -1 : 1), scale, scale * (1 + (trial % 3 == 0))};
        const Mat4 m = Mat4::Translation({unit(random) * 3, unit(random) * 3, -10}) *
                       Mat4::Rotation(axis, 3 * unit(random)) * Mat4::Scaling(stretch);
        const float depth = -m.TransformPoint(solid.bound_centre).z;
        const float reach = solid.bound_radius * std::max({scale, 2 * scale});
        const float margin = SnapMargin(solid, m, depth - reach, depth + reach,
                                        static_cast<float>(kFocal), static_cast<float>(kFocal),
                                        bits);
        const bool mirrored = trial % 2 == 1;
        const std::size_t kept =
            FrontTriangles(solid, m.AffineInverse().Column(3), mirrored, out, margin);
        std::vector<bool> is_kept(solid.indices.size() / 3);
        for (std::size_t i = 0, t = 0; i < kept; i += 3, ++t) {
          while (!std::equal(&out[i], &out[i] + 3, &solid.indices[3 * t])) ++t;
          is_kept[t] = true;
        }
        for (std::size_t t = 0; t < is_kept.size(); ++t) {
          if (is_kept[t]) continue;
          for (int moves = 0; moves < 64; ++moves) {
            double shift[3][2];
            for (int k = 0; k < 6; ++k) shift[k / 2][k % 2] = (moves >> k & 1) ? d : -d;
            ASSERT_LT(WindowArea(solid, 3 * t, m, kFocal, shift), 0)
                << "triangle " << t << ", " << scale * kFocal / 10 << " pixels, " << bits
                << " bits";
          }
        }
        // Well ahead of the eye, large on screen, at 256 steps a pixel: the margin keeps
        // at most a tenth of the triangles more than the eye's side alone would.
        if (scale * kFocal / 10 > 50 && bits == 8 && reach < depth / 4) {
          const std::size_t plain = FrontTriangles(solid, m.AffineInverse().Column(3), mirrored, out);
          EXPECT_LE(kept, plain + solid.indices.size() / 10) << scale * kFocal / 10 << " pixels";
        }
      }
    }
  }
}

// A ball of radius 1 ten units ahead of the eye (which looks down -z).
constexpr OccluderBall kAhead{{0, 0, -10}, 1};

TEST(OcclusionTest, ABallHidesWhatLiesBehindItsNearSurfaceInItsCone) {
  const struct {
    Vec3 point;
    bool hidden;
  } cases[] = {
      {{0, 0, -12}, true},     // right behind
      {{0, 0, -9.5f}, true},   // inside
      {{0, 0, -8.9f}, false},  // before its near surface
      {{0.5f, 0, -40}, true},  // far behind, inside the cone
      {{5, 0, -40}, false},    // far behind, outside the cone
      {{3, 0, -12}, false},    // beside it
      {{0, 0, 12}, false},     // behind the eye
      {{0, 0, 0}, false},      // the eye itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(BallHides(kAhead, c.point), c.hidden)
        << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(OcclusionTest, OnlyABallWhoseConeMeetsTheBodyAndThatIsNotBehindItMayHideIt) {
  EXPECT_TRUE(MayHide(kAhead, {0, 0, -20}, 2));
  EXPECT_TRUE(MayHide(kAhead, {2.5f, 0, -20}, 2));   // the cones overlap at the edge
  EXPECT_FALSE(MayHide(kAhead, {8, 0, -20}, 2));     // off to the side
  EXPECT_FALSE(MayHide(kAhead, {0, 0, -5}, 1));      // wholly in front of the ball
  EXPECT_FALSE(MayHide({{0, 0, -1}, 2}, {0, 0, -20}, 1));  // the eye inside the ball
  EXPECT_FALSE(MayHide(kAhead, {0, 0, -0.5f}, 1));   // the eye inside the body
}

// The set a ball hides is convex: a triangle whose corners it hides, it hides whole.
TEST(OcclusionTest, WhatHidesThreeCornersHidesTheTriangleBetweenThem) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-1, 1), t(0, 1);
  int triangles = 0;
  for (int trial = 0; trial < 20000 && triangles < 500; ++trial) {
    const OccluderBall ball{{u(random) * 3, u(random) * 3, -6 + u(random) * 4},
                            0.5f + t(random)};
    Vec3 corners[3];
    bool all = true;
    for (Vec3& c : corners) {
      c = ball.centre * (0.8f + 2 * t(random)) + Vec3{u(random), u(random), u(random)} * 1.5f;
      all = all && BallHides(ball, c);
    }
    if (!all) continue;
    ++triangles;
    for (int k = 0; k < 50; ++k) {
      float a = t(random), b = t(random);
      if (a + b > 1) a = 1 - a, b = 1 - b;
      const Vec3 p = corners[0] + (corners[1] - corners[0]) * a + (corners[2] - corners[0]) * b;
      // Shrinking the ball a hair allows for float rounding at the cone's edge.
      EXPECT_TRUE(BallHides({ball.centre, ball.radius * 1.0001f}, p));
    }
  }
  EXPECT_GE(triangles, 100);
}

TEST(OcclusionTest, OnlyTrianglesTheBallsHideWholeAreDropped) {
  // Two balls side by side with a gap between their cones, and two that overlap on screen.
  const OccluderBall balls[] = {
      {{-2, 0, -10}, 1}, {{2, 0, -10}, 1}, {{0, -8, -10}, 1}, {{0.8f, -8, -10}, 1}};
  const std::vector<Vec3> points = {
      {-4, 0, -20}, {-4.5f, 0.5f, -20}, {-3.5f, -0.5f, -20},  // behind the left ball
      {4, 0, -20},  {4.5f, 0.5f, -20},                        // behind the right ball
      {0, 5, -20},                                            // behind nothing
      {-1.2f, -16, -20}, {2.8f, -16, -20}, {0.8f, -16.6f, -20},  // behind the pair
  };
  std::vector<std::uint16_t> indices = {
      0, 1, 2,  // hidden by the left ball: dropped
      0, 3, 4,  // corners behind both, its middle behind the gap: kept
      6, 7, 8,  // its left corner behind one of the pair, its right behind the other,
                // the rest behind one or the other: dropped
      0, 1, 5,  // one corner in the open: kept
      2, 0, 1,  // hidden again: dropped
  };
  std::vector<std::uint32_t> masks(points.size());
  std::vector<Vec3> eyes(points.size());
  const std::size_t kept =
      DropHiddenTriangles(points, Mat4::Identity(), indices, indices.size(), balls, masks, eyes);
  ASSERT_EQ(kept, 6u);
  EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
            (std::vector<std::uint16_t>{0, 3, 4, 0, 1, 5}));
  // Placed by a matrix: the same triangles moved out of the cones are all kept.
  const std::size_t moved = DropHiddenTriangles(points, Mat4::Translation({0, 10, 0}), indices,
                                                kept, balls, masks, eyes);
  EXPECT_EQ(moved, kept);

  // Three balls, one before each corner, that reach past the edges' midpoints and leave a
  // hole in the middle: every corner and midpoint is hidden, the centre shows.
  const Vec3 corner[] = {{-1, -0.577f, -20}, {1, -0.577f, -20}, {0, 1.155f, -20}};
  const OccluderBall ring[] = {
      {corner[0] * 0.5f, 0.525f}, {corner[1] * 0.5f, 0.525f}, {corner[2] * 0.5f, 0.525f}};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(BallHides(ring[i], (corner[i] + corner[(i + 1) % 3]) * 0.5f) &&
                BallHides(ring[(i + 1) % 3], (corner[i] + corner[(i + 1) % 3]) * 0.5f));
  ASSERT_FALSE(std::any_of(std::begin(ring), std::end(ring), [](const OccluderBall& ball) {
    return BallHides(ball, {0, 0, -20});
  }));
  std::vector<std::uint16_t> holed = {0, 1, 2};
  EXPECT_EQ(DropHiddenTriangles(corner, Mat4::Identity(), holed, 3, ring, masks, eyes), 3u);

  // Behind the left ball but seen edge-on (two corners on one line of sight): kept; turned
  // a little towards the eye: dropped.
  for (const auto& [lean, kept_indices] : {std::pair{0.0f, 3u}, std::pair{0.3f, 0u}}) {
    const std::vector<Vec3> sliver = {{-4, 0, -20}, {-4.1f - lean, 0, -20.5f}, {-4, 0.2f, -20}};
    std::vector<std::uint16_t> one = {0, 1, 2};
    EXPECT_EQ(DropHiddenTriangles(sliver, Mat4::Identity(), one, 3, balls, masks, eyes),
              kept_indices) << lean;
  }
}

// Every point of a dropped triangle lies behind some ball, over random clusters of balls
// that overlap on screen, and a good share of the triangles behind them is dropped.
TEST(OcclusionTest, WhatTheBallsDropTogetherLiesWhollyBehindThem) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> u(-1, 1), t(0, 1);
  int dropped = 0, tried = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<OccluderBall> balls;
    for (int i = 0; i < 3; ++i)
      balls.push_back({{u(random) * 1.2f, u(random) * 1.2f, -8 + u(random)}, 0.8f + 0.4f * t(random)});
    const Vec3 middle = {u(random) * 2.4f, u(random) * 2.4f, -14 + u(random) * 3};
    std::vector<Vec3> corners(3);
    for (Vec3& c : corners) c = middle + Vec3{u(random), u(random), u(random) * 0.5f} * 1.2f;
    std::vector<std::uint16_t> indices = {0, 1, 2};
    std::vector<std::uint32_t> masks(3);
    std::vector<Vec3> eyes(3);
    ++tried;
    if (DropHiddenTriangles(corners, Mat4::Identity(), indices, 3, balls, masks, eyes) != 0)
      continue;
    ++dropped;
    for (int k = 0; k < 200; ++k) {
      float a = t(random), b = t(random);
      if (a + b > 1) a = 1 - a, b = 1 - b;
      const Vec3 p = corners[0] + (corners[1] - corners[0]) * a + (corners[2] - corners[0]) * b;
      // A hair larger, for float rounding at the cones' edges.
      const bool hidden = std::any_of(balls.begin(), balls.end(), [&](const OccluderBall& ball) {
        return BallHides({ball.centre, ball.radius * 1.0001f}, p);
      });
      ASSERT_TRUE(hidden) << "trial " << trial << " point " << k;
    }
  }
  EXPECT_GE(dropped, tried / 20);
}

TEST(OcclusionTest, ATubeShowsOnlyBetweenTheBallsAtItsEnds) {
  const Vec3 a{0, 0, -10}, b{2, 0, -10};
  const OccluderBall at_a{a, 0.5f}, at_b{b, 0.5f};
  const struct {
    std::vector<OccluderBall> balls;
    float begin, end;
  } cases[] = {
      {{}, 0, 1},
      {{at_a}, 0.2f, 1},        // the disc of 0.1 stays in the ball for 0.4 of 2
      {{at_a, at_b}, 0.2f, 0.8f},
      {{{a, 0.05f}}, 0, 1},     // a ball thinner than the tube holds none of it
      {{{{0, 3, -10}, 1}}, 0, 1},  // a ball off the tube
  };
  for (const auto& c : cases) {
    const SegmentSpan span = UnhiddenSpan(a, b, 0.1f, c.balls);
    EXPECT_NEAR(span.begin, c.begin, 1e-5f);
    EXPECT_NEAR(span.end, c.end, 1e-5f);
  }
  const OccluderBall whole[] = {{{1, 0, -10}, 2}};
  const SegmentSpan held = UnhiddenSpan(a, b, 0.1f, whole);
  EXPECT_GE(held.begin, held.end);
}

TEST(OcclusionTest, TheTubesPixelsHoldEveryPointOfItsSurface) {
  const Frustum frustum = FocalLengthFrustum(640, 480, 50, 100);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(-1, 1), t(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    const Vec3 a{u(random) * 3, u(random) * 3, -8 + u(random) * 4};
    const Vec3 b = a + Vec3{u(random), u(random), u(random)} * 2;
    const float radius = 0.05f + 0.3f * t(random);
    const std::optional<PixelRect> rect = TubePixels(a, b, radius, frustum, 640, 480);
    ASSERT_TRUE(rect.has_value());
    const Vec3 d = Normalize(b - a);
    const Vec3 side = Normalize(Cross(d, std::fabs(d.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
    const Vec3 up = Cross(d, side);
    for (int k = 0; k < 100; ++k) {
      const float angle = 6.2831853f * t(random);
      const Vec3 p = a + (b - a) * t(random) +
                     (side * std::cos(angle) + up * std::sin(angle)) * radius;
      const double nx = (2 * frustum.znear * p.x / -p.z) / (frustum.right - frustum.left);
      const double ny = (2 * frustum.znear * p.y / -p.z) / (frustum.top - frustum.bottom);
      const double x = (nx + 1) / 2 * 640, y = (ny + 1) / 2 * 480;
      if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
      EXPECT_GE(x, rect->x0 + 1);
      EXPECT_LE(x, rect->x1 - 1);
      EXPECT_GE(y, rect->y0 + 1);
      EXPECT_LE(y, rect->y1 - 1);
    }
  }
  // A tube reaching to the near plane or behind the eye gets no rectangle.
  EXPECT_FALSE(TubePixels({0, 0, -5}, {0, 0, 1}, 0.1f, frustum, 640, 480).has_value());
}

}  // namespace
}  // namespace gd
