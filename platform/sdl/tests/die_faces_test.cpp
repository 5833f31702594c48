#include <gtest/gtest.h>

#include "core/face.hpp"
#include "platform/math.hpp"
#include "platform/render.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/meshes.hpp"

namespace pk::test {
namespace {

TEST(DieFaces, TheFaceTheRulesReadIsTheFaceThatPointsUp) {
  for (const DieFace& f : DieFaces()) {
    const Euler e = FaceOrientation(f.value);
    ASSERT_EQ(FaceValue(e), f.value);
    const Vec3 up = Mat4::Rotation(e).TransformDirection(f.normal);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "face " << f.value;
  }
}

TEST(DieFaces, OppositeFacesAddUpToSeven) {
  for (const DieFace& a : DieFaces())
    for (const DieFace& b : DieFaces())
      if (Dot(a.normal, b.normal) < -0.99f) {
        EXPECT_EQ(a.value + b.value, 7);
      }
}

TEST(DieFaces, PicturesReadUnmirroredThroughTheMirroringView) {
  // The cameras' view mirrors z, so a face is laid out with right x up = -normal.
  for (const DieFace& f : DieFaces())
    EXPECT_NEAR(Dot(Cross(f.right, f.up), f.normal), -1.0f, 1e-6f) << "face " << f.value;
}

// Every way a die can lie (quarter turns about each axis, the rolls' and the tutorial's
// orientations among them), read from the screen's top (+z), from the far side of the board
// (-z, the second player's dice and black's turned view) and across it.
TEST(NumeralTurns, TheNumeralOnTopReadsUprightForItsReaderAndTheSidesStandUp) {
  const Vec3 readers[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}};
  for (int x = 0; x < 360; x += 90)
    for (int y = 0; y < 360; y += 90)
      for (int z = 0; z < 360; z += 90) {
        const Euler e{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const Mat4 world = Mat4::Trs({1, 0.95f, -2}, e, {0.78f, 0.78f, 0.78f});
        for (const Vec3 reader : readers) {
          const std::uint32_t turns = NumeralTurns(world, reader);
          for (const DieFace& f : DieFaces()) {
            const std::uint32_t k = (turns >> (2 * (f.value - 1))) & 3;
            const Vec3 tops[4] = {f.up, -f.right, -f.up, f.right};
            const Vec3 top = Normalized(world.TransformDirection(tops[k]));
            const Vec3 normal = Normalized(world.TransformDirection(f.normal));
            const bool onTop = normal.y > 0.99f;
            if (onTop) {
              EXPECT_EQ(f.value, FaceValue(e));  // the face the rules read is the one shown on top
              EXPECT_NEAR(Dot(top, reader), 1, 1e-4f)
                  << x << "," << y << "," << z << " face " << f.value;
            } else if (std::abs(normal.y) < 0.01f) {
              EXPECT_NEAR(top.y, 1, 1e-4f) << x << "," << y << "," << z << " face " << f.value;
            }
          }
        }
      }
}

TEST(DieFaces, PipsFollowTheValue) {
  for (int v = 1; v <= 6; ++v) EXPECT_EQ(PipLayout(v).size(), static_cast<std::size_t>(v));
  EXPECT_TRUE(PipLayout(0).empty());
}

TEST(DieFaces, NumeralsWithoutAFontShowPips) {
  for (int v = 1; v <= 6; ++v)
    EXPECT_EQ(PaintDieFace(Material::NumberDiceBlack, v, nullptr),
              PaintDieFace(Material::DotDiceBlack, v, nullptr));
}

}  // namespace
}  // namespace pk::test
