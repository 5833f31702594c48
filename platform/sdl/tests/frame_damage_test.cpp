/*
 * Feeds FrameDamage one frame after another and checks which pixels have to be drawn again. A
 * frame is a run of Add calls closed by Finish, which compares it with the frame finished before
 * and keeps it for the next comparison. Asking Finish for a whole frame changes what it returns,
 * not what it remembers. The last test checks BoundsBuilder, which turns points into pixel bounds.
 */
#include "platform/sdl/frame_damage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pk::test {
namespace {

constexpr int W = 540, H = 960;

struct Piece {
  std::uint64_t signature;
  PixelRect bounds;
};

// The expected rectangles are compared in order: MovedFar wants the new place B before the old
// place A.
struct DamageCase {
  std::string name;
  std::vector<Piece> last, now;
  std::vector<PixelRect> expected;
};

// A and C share the square from 40 to 60, while B touches neither.
const PixelRect A{10, 10, 60, 60}, B{300, 500, 360, 560}, C{40, 40, 100, 100};

class FrameDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FrameDamageTest, DamagesWhatCameWentChangedOrMovedPastAnother) {
  const DamageCase& c = GetParam();
  FrameDamage damage;
  for (const Piece& p : c.last) damage.Add(p.signature, p.bounds);
  damage.Finish(W, H, true);
  for (const Piece& p : c.now) damage.Add(p.signature, p.bounds);
  EXPECT_EQ(damage.Finish(W, H, false), c.expected);
}

// Changed lists B once, though signature 2 went and 3 came there.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDamageTest,
    ::testing::Values(DamageCase{"Unchanged", {{1, A}, {2, B}}, {{1, A}, {2, B}}, {}},
                      DamageCase{"Changed", {{1, A}, {2, B}}, {{1, A}, {3, B}}, {B}},
                      DamageCase{"Came", {{1, A}}, {{1, A}, {2, B}}, {B}},
                      DamageCase{"Went", {{1, A}, {2, B}}, {{2, B}}, {A}},
                      // Moved: where it was and where it is, one rectangle as the two overlap.
                      DamageCase{"MovedALittle", {{1, A}}, {{1, C}}, {Union(A, C)}},
                      DamageCase{"MovedFar", {{1, A}}, {{1, B}}, {B, A}},
                      // Drawn in the other order, the overlap may look different.
                      DamageCase{"Reordered", {{1, A}, {2, C}}, {{2, C}, {1, A}}, {A}},
                      // Two equal pieces are matched one to one.
                      DamageCase{"OneOfTwoTwinsWent", {{1, A}, {1, A}}, {{1, A}}, {A}},
                      DamageCase{"OffScreenPiecesCountForNothing",
                                 {{1, A}},
                                 {{1, A}, {2, {600, 0, 700, 50}}},
                                 {}}),
    [](const auto& tp) { return tp.param.name; });

TEST(FrameDamage, AWholeFrameIsTheScreenAndAFirstFrameIsAllNew) {
  FrameDamage damage;
  damage.Add(1, A);
  EXPECT_EQ(damage.Finish(W, H, false), std::vector<PixelRect>{A});
  damage.Add(1, A);
  EXPECT_EQ(damage.Finish(W, H, true), (std::vector<PixelRect>{{0, 0, W, H}}));
  damage.Add(1, A);
  EXPECT_TRUE(damage.Finish(W, H, false).empty());
}

TEST(FrameDamage, ManyScatteredChangesMergeIntoFewRectangles) {
  FrameDamage damage;
  // An empty last frame makes all twelve pieces new.
  damage.Finish(W, H, true);
  for (int i = 0; i < 12; ++i)
    damage.Add(static_cast<std::uint64_t>(i), {i * 45, i * 80, i * 45 + 10, i * 80 + 10});
  const auto rects = damage.Finish(W, H, false);
  EXPECT_LE(rects.size(), FrameDamage::MAX_RECTS);
  for (int i = 0; i < 12; ++i) {
    const PixelRect piece{i * 45, i * 80, i * 45 + 10, i * 80 + 10};
    bool covered = false;
    // One rectangle has to hold the whole piece; being covered by two halves does not count.
    for (const PixelRect& r : rects) covered |= Intersection(r, piece) == piece;
    EXPECT_TRUE(covered) << "piece " << i;
  }
}

TEST(FrameDamage, BoundsHoldTheirPointsWithAMarginInsideTheScreen) {
  BoundsBuilder b;
  b.Add(10.2f, 20.7f);
  b.Add(30.5f, 5.1f);
  // Lower edges round down and upper ones up, then the margin of 2 is added: 10.2 goes to 10 and
  // 8, 30.5 to 31 and 33.
  EXPECT_EQ(b.Finish(W, H, 2), (PixelRect{8, 3, 33, 23}));
  BoundsBuilder far;
  far.Add(-1e9f, -1e9f);
  far.Add(1e9f, 1e9f);
  EXPECT_EQ(far.Finish(W, H), (PixelRect{0, 0, W, H}));
  EXPECT_TRUE(BoundsBuilder().Finish(W, H).Empty());
}

}  // namespace
}  // namespace pk::test
