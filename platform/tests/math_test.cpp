/*
 * Checks the matrix code against results known by hand and against a second way of computing the
 * same matrix, within 1e-5 for float rounding.
 */
#include <gtest/gtest.h>

#include "platform/math.hpp"

namespace pk {
namespace {

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5);
  EXPECT_NEAR(a.y, b.y, 1e-5);
  EXPECT_NEAR(a.z, b.z, 1e-5);
}

TEST(Math, EulerTurnsAboutZThenXThenY) {
  // The die's reading of (270, 180, 0): +z (face 1) points up.
  ExpectNear(Mat4::Rotation({270, 180, 0}).TransformDirection({0, 0, 1}), {0, 1, 0});
  // (0, 0, 90): +x (face 4) points up.
  ExpectNear(Mat4::Rotation({0, 0, 90}).TransformDirection({1, 0, 0}), {0, 1, 0});
  // Covers angles beyond a full turn, negative ones, and x at 90, where the y and z turns act
  // about the same line.
  const Euler cases[] = {{10, 20, 30}, {450, -80, 700}, {90, 0, 0}, {45, 405, 45}};
  for (Euler e : cases) {
    const Mat4 product = Mat4::RotationY(e.y) * Mat4::RotationX(e.x) * Mat4::RotationZ(e.z);
    const Mat4 direct = Mat4::Rotation(e);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(direct.m[i], product.m[i], 1e-5);
  }
}

TEST(Math, TrsAndInverseRoundTrip) {
  const Mat4 m = Mat4::Trs({1, 2, 3}, {30, 60, 90}, {2, 0.5f, 4});
  ExpectNear(m.TransformPoint({0, 0, 0}), {1, 2, 3});
  Mat4 inv;
  ASSERT_TRUE(m.Inverse(inv));
  ExpectNear(inv.TransformPoint(m.TransformPoint({0.3f, -0.7f, 5})), {0.3f, -0.7f, 5});
  // A zero scale flattens everything to one point, which nothing can undo.
  EXPECT_FALSE(Mat4::Scaling({0, 0, 0}).Inverse(inv));
}

}  // namespace
}  // namespace pk
