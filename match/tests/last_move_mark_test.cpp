// The other side's last move, marked for the person to move; pictures of it are read back in
// match_render_test.cpp.

#include <algorithm>

#include "match/tests/match_fixture.hpp"
#include "platform/frame_view.hpp"

namespace pk::testing {
namespace {

using D = GameSceneDirector;
using Marked = std::optional<std::array<GridPos, 2>>;

class LastMoveMarkTest : public MatchTest {
 protected:
  Marked Shown() const { return d->lastMoveMark.Shown(); }

  // How many bars of the marks the frame draws.
  long BarsDrawn() const {
    FrameView view;
    BuildFrameView(h->app(), view);
    return std::count_if(view.meshes.begin(), view.meshes.end(),
                         [](const MeshDraw& m) { return m.object->name() == "LastMoveMarkBar"; });
  }

  void ExpectNoTileColoured() const {
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) EXPECT_EQ(TileColour({x, y}), D::NEUTRAL) << x << "," << y;
  }
};

TEST_F(LastMoveMarkTest, TwoPlayersEachSeeTheOthersLastMoveUntilTheirOwnStarts) {
  BootToFirstTurn({.board = KING_IN_REACH});
  EXPECT_EQ(Shown(), std::nullopt);  // nothing has moved yet
  EXPECT_EQ(BarsDrawn(), 0);

  TapCell({3, 0});  // white's 3 up the board
  TapCell({3, 3});
  EXPECT_EQ(Shown(), std::nullopt);  // still white's own turn
  ASSERT_TRUE(WaitForInput());
  EXPECT_EQ(Shown(), (Marked{{GridPos{3, 0}, GridPos{3, 3}}}));
  EXPECT_EQ(BarsDrawn(), 16);
  ExpectNoTileColoured();  // the tile colours stay the ranges' alone

  // Black looks at its 5: the range is coloured as ever, the mark stays.
  TapCell({0, 4});
  const TileList range = d->getMovableTiles(*At({0, 4}));
  ASSERT_FALSE(range.empty());
  EXPECT_EQ(TileColour(range[0]), D::OWN_RANGE);
  EXPECT_EQ(Shown(), (Marked{{GridPos{3, 0}, GridPos{3, 3}}}));
  TapCell({0, 4});  // and rolls it: the mark goes as the roll starts
  EXPECT_TRUE(h->LogContains("roll"));
  EXPECT_EQ(Shown(), std::nullopt);
  EXPECT_EQ(BarsDrawn(), 0);
  ExpectNoTileColoured();

  ASSERT_TRUE(WaitForInput());  // white sees the rolled die's one tile
  EXPECT_EQ(Shown(), (Marked{{GridPos{0, 4}, GridPos{0, 4}}}));
  EXPECT_EQ(BarsDrawn(), 8);

  TapCell({2, 0});  // white's 4 takes black's only king: no turn follows, nor a mark
  TapCell({2, 4});
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
  EXPECT_EQ(Shown(), std::nullopt);
}

TEST_F(LastMoveMarkTest, WithoutMoveLinesTheLastMoveIsStillMarked) {
  BootToFirstTurn({.moveLine = false, .board = KING_IN_REACH});
  TapCell({3, 0});
  TapCell({3, 3});
  ASSERT_TRUE(WaitForInput());
  EXPECT_EQ(Shown(), (Marked{{GridPos{3, 0}, GridPos{3, 3}}}));
}

TEST_F(LastMoveMarkTest, TheComputerIsShownNothingOfTheUsersMove) {
  BootToFirstTurn({.vsCpu = true, .cpuLv = 5, .board = "b5b4b1b3b2/5/5/5/w3w4w1w5w2"});
  TapCell({0, 0});
  TapCell({0, 3});
  // The step in which the computer decides: the user's move is not marked for it.
  ASSERT_TRUE(WaitForInput());
  ASSERT_EQ(d->nowPlayer, 1);
  EXPECT_EQ(Shown(), std::nullopt);
  h->Step();
  EXPECT_TRUE(h->LogContains("incpu:Lv.5"));
  ASSERT_TRUE(WaitForInput());
  ASSERT_EQ(d->nowPlayer, 0);
  EXPECT_NE(Shown(), std::nullopt);
}

}  // namespace
}  // namespace pk::testing
