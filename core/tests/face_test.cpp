/*
 * Checks how a die's orientation in degrees maps to the value on top, and how random rolls choose
 * orientations. FaceValue turns an Euler into 1 to 6, or 0 when no face is up; the roll tests pass
 * drawn targets through it. Where the draw order matters, a second generator with the same seed
 * repeats the draws, and comparing both generators shows that the same number was taken.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/face.hpp"
#include "core/random.hpp"
#include "core/unit.hpp"

namespace pk {
namespace {

struct FaceCase {
  Euler e;
  int value;
};

// The orientations rolls and placement produce (y = 0), and the tutorial's fixed ones.
constexpr FaceCase kFaceCases[] = {
    {{0, 0, 0}, 5},
    {{0, 0, 90}, 4},
    {{0, 0, 180}, 2},
    {{0, 0, 270}, 3},
    {{360, 0, 0}, 5},
    {{360, 0, 90}, 4},
    {{360, 0, 180}, 2},
    {{360, 0, 270}, 3},
    {{90, 0, 0}, 6},
    {{90, 0, 90}, 6},
    {{90, 0, 180}, 6},
    {{90, 0, 270}, 6},
    {{180, 0, 0}, 2},
    {{180, 0, 90}, 3},
    {{180, 0, 180}, 5},
    {{180, 0, 270}, 4},
    {{270, 0, 0}, 1},
    {{270, 0, 90}, 1},
    {{270, 0, 180}, 1},
    {{270, 0, 270}, 1},
    // Roll targets carry an extra whole turn on both axes.
    {{450, 0, 450}, 6},
    {{540, 0, 630}, 4},
    {{720, 0, 540}, 2},
    {{630, 0, 720}, 1},
    // Tutorial pages.
    {{0, 0, 0}, 5},
    {{180, 0, 270}, 4},
    {{270, 180, 0}, 1},
    {{180, 0, 90}, 3},
    {{180, 270, 0}, 2},
};

TEST(FaceValue, MatchesTheFaceLayoutForEveryProducedOrientation) {
  for (const FaceCase& c : kFaceCases)
    EXPECT_EQ(FaceValue(c.e), c.value) << "x=" << c.e.x << " y=" << c.e.y << " z=" << c.e.z;
}

// A turn about y spins the die on its base, so even an uneven angle such as 137 must not change
// the value.
TEST(FaceValue, TurningAboutTheVerticalAxisKeepsTheValue) {
  for (const FaceCase& c : kFaceCases)
    for (float y : {45.0f, 90.0f, 137.0f, 270.0f})
      EXPECT_EQ(FaceValue({c.e.x, y, c.e.z}), c.value) << "x=" << c.e.x << " z=" << c.e.z;
}

// A tilt of 45 degrees lies midway between two faces and reads 0. The last two checks sit one
// degree inside and one degree outside the tolerance around x = 270.
TEST(FaceValue, ReadsZeroWhenNoFacePointsUp) {
  EXPECT_EQ(FaceValue({45, 0, 0}), 0);
  EXPECT_EQ(FaceValue({0, 0, 45}), 0);
  EXPECT_EQ(FaceValue({270, 0, 0}), 1);
  EXPECT_EQ(FaceValue({270 + FACE_UP_TOLERANCE_DEG - 1, 0, 0}), 1);
  EXPECT_EQ(FaceValue({270 + FACE_UP_TOLERANCE_DEG + 1, 0, 0}), 0);
}

TEST(FaceOrientation, ShowsTheValueItIsAskedFor) {
  for (int v = 1; v <= 6; ++v) EXPECT_EQ(FaceValue(FaceOrientation(v)), v);
  EXPECT_EQ(FaceValue(FaceOrientation(0)), 0);
  PlainUnit die(0, {1, 1}, 3);
  EXPECT_EQ(die.GetUnitValue(), 3);
  // The value follows the orientation: {180, 0, 270} is a four in the table above.
  die.SetOrientation({180, 0, 270});
  EXPECT_EQ(die.GetUnitValue(), 4);
  EXPECT_EQ(PlainUnit().GetUnitValue(), 5);  // a fresh die, no rotation
}

// The drawn angles are 90, 180, 270 and 360, each with 360 added, which leaves 450 to 720.
TEST(RollTarget, DrawsWholeQuarterTurnsPlusOneTurn) {
  Random rng(7);
  for (int n = 0; n < 200; ++n) {
    const Euler e = RollTarget(rng);
    EXPECT_EQ(e.y, 0.0f);
    for (float a : {e.x, e.z}) {
      EXPECT_TRUE(a == 450 || a == 540 || a == 630 || a == 720) << a;
    }
  }
}

TEST(RollTarget, DrawsXThenZ) {
  Random a(99), b(99);
  const Euler e = RollTarget(a);
  // The declarators are evaluated left to right, so i is the first draw and k the second, matching
  // x and then z.
  const int i = b.Range(0, 4), k = b.Range(0, 4);
  EXPECT_EQ(e.x, static_cast<float>(angAry[i] + 360));
  EXPECT_EQ(e.z, static_cast<float>(angAry[k] + 360));
  EXPECT_EQ(a, b);
}

// Of the 16 equally likely pairs of x and z, the four with x = 450 show 6 and the four with x =
// 630 show 1, whatever z is. The other eight show 2, 3, 4 and 5 twice each, which gives 4/16 =
// 0.25 against 2/16 = 0.125.
TEST(RollTarget, OneAndSixComeUpTwiceAsOftenAsTheOthers) {
  constexpr int kDraws = 80000;
  std::array<int, 7> counts{};
  Random rng(20241222);
  for (int n = 0; n < kDraws; ++n) ++counts[FaceValue(RollTarget(rng))];
  // Slot 0 collects orientations with no face up; a roll must not end in one.
  EXPECT_EQ(counts[0], 0);
  // Binomial standard deviation is under 0.16% of the draws; allow well over 5 sigma.
  const double tolerance = 0.01;
  for (int v = 1; v <= 6; ++v) {
    const double expected = (v == 1 || v == 6) ? 0.25 : 0.125;
    EXPECT_NEAR(static_cast<double>(counts[v]) / kDraws, expected, tolerance) << "value " << v;
  }
}

TEST(RollValueOneTarget, TrueAlwaysShowsOneFalseShowsTwoToFiveEvenly) {
  constexpr int kDraws = 40000;
  std::array<int, 7> counts{};
  Random rng(5);
  for (int n = 0; n < kDraws; ++n) {
    ASSERT_EQ(FaceValue(RollValueOneTarget(rng, true)), 1);
    ++counts[FaceValue(RollValueOneTarget(rng, false))];
  }
  EXPECT_EQ(counts[0] + counts[1] + counts[6], 0);
  // The standard deviation here is about 0.0022, so 0.015 leaves more than 6 sigma.
  for (int v = 2; v <= 5; ++v)
    EXPECT_NEAR(static_cast<double>(counts[v]) / kDraws, 0.25, 0.015) << "value " << v;
}

TEST(RollValueOneTarget, MapsTheDrawToFourTwoThreeFive) {
  // With flg false, k = 0..3 (z = 450, 540, 630, 720) gives 4, 2, 3, 5.
  const int expected[4] = {4, 2, 3, 5};
  // x stays at 360, a whole turn, so z alone picks the face.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(FaceValue({360, 0, static_cast<float>(angAry[k] + 360)}), expected[k]);
  Random a(3), b(3);
  const Euler e = RollValueOneTarget(a, false);
  EXPECT_EQ(e.x, 360.0f);
  EXPECT_EQ(e.z, static_cast<float>(angAry[b.Range(0, 4)] + 360));
  EXPECT_EQ(a, b);  // exactly one draw
}

}  // namespace
}  // namespace pk
