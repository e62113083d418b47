/*
 * Checks the rotation, matrix and projection maths against values that can be worked out by hand.
 * The vector and matrix tests fix the sign conventions: right-handed rotation, and a camera that
 * looks along -z in view space. The frustum tests turn the near-plane extents back into angles, so
 * they check the view the user gets as well as the plane distances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/projection.h"
#include "scene/vector_math.h"

namespace gd {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

double RadToDeg(double r) {
  return r * 180 / kPi;
}

TEST(RotateAbout, IsCounterClockwiseSeenFromTheAxisTip) {
  const double quarter = kPi / 2;
  // By the right-hand rule a quarter turn about +y takes +x to -z. A flipped sign in the rotation
  // would give +z instead.
  ExpectNear(RotateAbout({1, 0, 0}, {0, 1, 0}, quarter), {0, 0, -1});
  ExpectNear(RotateAbout({0, 1, 0}, {1, 0, 0}, quarter), {0, 0, 1});
  ExpectNear(RotateAbout({1, 0, 0}, {0, 0, 1}, quarter), {0, 1, 0});
  ExpectNear(RotateAbout({0, 3, 0}, {0, 1, 0}, 1.0), {0, 3, 0});  // the axis stays
}

TEST(Mat4, AffineInverseUndoesRotationScaleAndTranslation) {
  // With unequal scale factors the transpose of the upper 3 x 3 part is not its inverse, so a
  // shortcut valid for pure rotations would fail here.
  const Mat4 m = Mat4::Translation({1, -2, 3}) * Mat4::Rotation(Normalize({1, 1, 0}), 0.7) *
                 Mat4::Scaling({2, 0.5f, 3});
  const Vec3 p{0.3f, -4, 7};
  ExpectNear(m.AffineInverse().TransformPoint(m.TransformPoint(p)), p, 1e-4f);
}

TEST(Mat4, LookAtPutsTheTargetAheadAndUpOnTop) {
  // The saver's camera: at (10, 0, 0) looking at the origin, +y up, so world -z is right.
  const Mat4 view = Mat4::LookAt({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectNear(view.TransformPoint({0, 0, 0}), {0, 0, -10});
  ExpectNear(view.TransformPoint({0, 1, 0}), {0, 1, -10});
  ExpectNear(view.TransformPoint({0, 0, -1}), {1, 0, -10});
}

// One row of inputs, window size in pixels, focal length and depth of view, followed by the
// expected planes and full view angles in degrees.
struct FrustumCase {
  int width, height;
  double focal, depth;
  double znear, zfar, horizontal_deg, vertical_deg;
};

TEST(FocalLengthFrustum, FollowsTheFocalLength) {
  // The half-angle's tangent across the width is 25.4 * width / (384 * focal): 0.6615 for the
  // first row, whose full angle is 66.97 degrees. The near plane lies where the longer side's half
  // extent is 0.5, so 0.5 / 0.6615 = 0.7559, and the far plane is the depth beyond it.
  const FrustumCase cases[] = {
      // One tenth of the width as the focal length: about 67 degrees across at any size.
      {1024, 768, 102.4, 100, 0.7559, 100.7559, 66.97, 52.77},
      {1920, 1080, 192, 100, 0.7559, 100.7559, 66.97, 40.82},
      {600, 800, 60, 100, 0.5669, 100.5669, 66.97, 82.82},  // taller than wide
      {392, 252, 50, 100, 0.9642, 100.9642, 54.82, 36.87},
  };
  for (const auto& c : cases) {
    const Frustum f = FocalLengthFrustum(c.width, c.height, c.focal, c.depth);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " F=" << c.focal);
    EXPECT_NEAR(f.znear, c.znear, 1e-4);
    EXPECT_NEAR(f.zfar, c.zfar, 1e-4);
    EXPECT_NEAR(RadToDeg(2 * std::atan(f.right / f.znear)), c.horizontal_deg, 0.05);
    EXPECT_NEAR(RadToDeg(2 * std::atan(f.top / f.znear)), c.vertical_deg, 0.05);
    EXPECT_DOUBLE_EQ(f.left, -f.right);
    EXPECT_DOUBLE_EQ(f.bottom, -f.top);
  }
}

TEST(FocalLengthFrustum, TallWindowsTakeTheirAngleAcrossTheHeight) {
  const Frustum f = FocalLengthFrustum(500, 900, 70, 100);
  // The same ratio with the height in place of the width: 22860 / 26880, about 0.85.
  EXPECT_NEAR(f.top / f.znear, 25.4 * 900 / (384 * 70), 1e-9);
}

TEST(FocalLengthFrustum, LargerFocalLengthNarrowsTheView) {
  const Frustum wide = FocalLengthFrustum(800, 600, 40, 100);
  const Frustum narrow = FocalLengthFrustum(800, 600, 80, 100);
  // Doubling the focal length halves the tangent, from about 1.323 to 0.661, and not the angle
  // itself.
  EXPECT_NEAR(narrow.right / narrow.znear, wide.right / wide.znear / 2, 1e-9);
}

}  // namespace
}  // namespace gd
