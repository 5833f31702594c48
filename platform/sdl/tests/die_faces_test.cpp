#include <gtest/gtest.h>

#include "core/face.hpp"
#include "platform/math.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/meshes.hpp"

namespace pk::test {
namespace {

Vec3 V(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

TEST(DieFaces, TheFaceTheRulesReadIsTheFaceThatPointsUp) {
  for (const CubeFace& f : DieFaces()) {
    const Euler e = FaceOrientation(f.value);
    ASSERT_EQ(FaceValue(e), f.value);
    const Vec3 up = Mat4::Rotation(e).TransformDirection(V(f.normal));
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "face " << f.value;
  }
}

TEST(DieFaces, OppositeFacesAddUpToSeven) {
  for (const CubeFace& a : DieFaces())
    for (const CubeFace& b : DieFaces())
      if (Dot(V(a.normal), V(b.normal)) < -0.99f) {
        EXPECT_EQ(a.value + b.value, 7);
      }
}

TEST(DieFaces, PicturesReadUnmirroredThroughTheMirroringView) {
  // The cameras' view mirrors z, so a face is laid out with right x up = -normal.
  for (const CubeFace& f : DieFaces()) {
    const Vec3 c = Cross(V(f.right), V(f.up));
    EXPECT_NEAR(Dot(c, V(f.normal)), -1.0f, 1e-6f) << "face " << f.value;
  }
}

TEST(DieFaces, PipsFollowTheValue) {
  for (int v = 1; v <= 6; ++v) EXPECT_EQ(PipLayout(v).size(), static_cast<std::size_t>(v));
  EXPECT_TRUE(PipLayout(0).empty());
}

TEST(DieFaces, NumeralsWithoutAFontShowPips) {
  for (int v = 1; v <= 6; ++v)
    EXPECT_EQ(PaintDieFace(Material::NumberDiceBlack, v, nullptr), PaintDieFace(Material::DotDiceBlack, v, nullptr));
}

}  // namespace
}  // namespace pk::test
