// A person's turn: taps, selection, ranges, rolls, moves, captures and the waits after them.

#include "match/tests/match_fixture.hpp"

namespace pk::testing {
namespace {

using D = GameSceneDirector;

enum class Tap { Tile, DieOnly, Background };
struct Step {
  const char* what;
  Tap tap;
  GridPos cell;
  std::optional<GridPos> selected;  // the die selected afterwards, if any
  const char* log;                  // the trace line the tap writes, or null
};

// One white turn on KING_IN_REACH, tap by tap, never ending the turn.
TEST_F(MatchTest, SelectionFollowsTheTapsOfOneTurn) {
  BootToFirstTurn({.board = KING_IN_REACH});
  const Step steps[] = {
      {"none, empty tile: nothing", Tap::Tile, {3, 2}, std::nullopt, nullptr},
      {"none, own die: choose", Tap::Tile, {2, 0}, GridPos{2, 0}, "choose"},
      {"own A, own B: B", Tap::Tile, {0, 0}, GridPos{0, 0}, "choose"},
      {"own, tile out of range: none", Tap::Tile, {4, 4}, std::nullopt, "move"},
      {"none, opposing die: its range", Tap::Tile, {1, 4}, GridPos{1, 4}, "choose enemy"},
      {"opposing E, opposing F: F", Tap::Tile, {3, 4}, GridPos{3, 4}, "choose enemy"},
      {"opposing F again: cancel", Tap::Tile, {3, 4}, std::nullopt, "cancel enemy"},
      {"none, opposing die", Tap::Tile, {1, 4}, GridPos{1, 4}, "choose enemy"},
      {"opposing, empty tile: cancel", Tap::Tile, {2, 2}, std::nullopt, "cancel enemy"},
      {"none, opposing die", Tap::Tile, {0, 4}, GridPos{0, 4}, "choose enemy"},
      {"opposing, own die: choose", Tap::Tile, {3, 0}, GridPos{3, 0}, "choose"},
      {"own, opposing die out of range: none", Tap::Tile, {0, 4}, std::nullopt, "move"},
      {"none, own die", Tap::Tile, {4, 0}, GridPos{4, 0}, "choose"},
      {"own, background: none", Tap::Background, {}, std::nullopt, "bgcol"},
      {"none, own die", Tap::Tile, {1, 0}, GridPos{1, 0}, "choose"},
      {"own, die tap on another die: ignored", Tap::DieOnly, {4, 4}, GridPos{1, 0}, "dice"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(WaitForInput());
    const std::size_t before = s.log ? h->LogCount(s.log) : 0;
    switch (s.tap) {
      case Tap::Tile:
        TapCell(s.cell);
        break;
      case Tap::DieOnly:
        TapDieOnly(s.cell);
        break;
      case Tap::Background:
        TapBackground();
        break;
    }
    EXPECT_NEAR(d->waitTimer, 0.1f, 1e-6);  // every touch waits a moment
    if (s.selected) {
      ASSERT_NE(d->selectUnit, nullptr);
      EXPECT_EQ(d->selectUnit->Pos, *s.selected);
    } else {
      EXPECT_EQ(d->selectUnit, nullptr);
    }
    if (s.log) {
      EXPECT_EQ(h->LogCount(s.log), before + 1);
    }
    EXPECT_EQ(d->nextMode, D::NONE);
    EXPECT_EQ(d->turnCount, 1);
  }
  EXPECT_EQ(h->LogCount("move"), 2u);
  EXPECT_EQ(h->LogCount("movexy:4-4"), 0u);
}

TEST_F(MatchTest, ChosenDieIsLiftedAndItsRangeMarked) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapCell({2, 0});
  UnitController* die = At({2, 0});
  // Held up toward the camera, on the line through its tile.
  const Vec3 rest{0, UnitController::PUT_HEIGHT, -2};
  const Vec3 camera = h->app().MainCamera()->object().Position();
  const Vec3 held = die->object().Position();
  EXPECT_NEAR(Length(held - rest) / Length(camera - rest), UnitController::LIFT_SHARE, 1e-4);
  EXPECT_NEAR(Length(Cross(held - rest, camera - rest)), 0, 1e-3);
  const TileList reach = d->getMovableTiles(*die);
  ASSERT_TRUE(reach.contains(GridPos{2, 4}));
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      EXPECT_EQ(TileColour({x, y}), reach.contains(GridPos{x, y}) ? D::OWN_RANGE : D::NEUTRAL);

  // The next touch clears the colouring; an opposing die shows its range in magenta.
  TapCell({2, 4});
  EXPECT_EQ(TileColour({2, 4}), D::NEUTRAL);
}

TEST_F(MatchTest, OpposingRangeIsMagentaAndTheDieHops) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapCell({1, 4});
  UnitController* die = At({1, 4});
  for (const GridPos t : d->getMovableTiles(*die)) EXPECT_EQ(TileColour(t), D::ENEMY_RANGE);
  h->StepSeconds(0.25f);
  EXPECT_GT(die->object().Position().y, UnitController::PUT_HEIGHT + 0.3f);
}

TEST_F(MatchTest, WithoutMoveLinesNoTileIsColoured) {
  BootToFirstTurn({.moveLine = false, .board = KING_IN_REACH});
  TapCell({2, 0});
  ASSERT_NE(d->selectUnit, nullptr);
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) EXPECT_EQ(TileColour({x, y}), D::NEUTRAL);
  TapCell({2, 4});  // the move itself works the same
  EXPECT_TRUE(h->LogContains("movexy:2-4"));
}

TEST_F(MatchTest, TheOnlyKingIsNotRolled) {
  BootToFirstTurn({.board = KING_IN_REACH});
  // By its tile: the selection is dropped.
  TapCell({1, 0});
  ASSERT_EQ(d->selectUnit, At({1, 0}));
  TapCell({1, 0});
  EXPECT_EQ(d->selectUnit, nullptr);
  EXPECT_FALSE(h->LogContains("roll"));
  EXPECT_EQ(d->nextMode, D::NONE);

  // By the held die's picture where no tile lies behind: that is a tap on its tile too.
  ASSERT_TRUE(WaitForInput());
  TapCell({1, 0});
  ASSERT_EQ(d->selectUnit, At({1, 0}));
  TapDieOnly({1, 0});
  EXPECT_EQ(d->selectUnit, nullptr);
  EXPECT_FALSE(h->LogContains("roll"));
  EXPECT_EQ(d->nowMode, D::NORMAL);
  EXPECT_EQ(d->nextMode, D::NONE);
}

// A die that is not held up, hit where no tile lies behind, is only logged.
TEST_F(MatchTest, ATapOnADieThatIsNotHeldIsOnlyLogged) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapDieOnly({3, 0});
  EXPECT_TRUE(h->LogContains("dice"));
  EXPECT_TRUE(h->LogContains("3 0"));
  EXPECT_EQ(d->selectUnit, nullptr);
  EXPECT_FALSE(h->LogContains("roll"));
  EXPECT_EQ(d->nowMode, D::NORMAL);
}

TEST_F(MatchTest, WithTwoKingsEitherMayRoll) {
  BootToFirstTurn({.board = "b5b4b1b3b2/5/5/5/w1w1w4w3w2"});
  TapCell({1, 0});
  TapCell({1, 0});
  EXPECT_TRUE(h->LogContains("roll"));
  EXPECT_EQ(d->nowMode, D::TURN_CHANGE);
}

TEST_F(MatchTest, TappingTheSelectedDieRollsIt) {
  struct Case {
    const char* what;
    bool byDie;
  };
  for (const Case c : {Case{"by its tile", false}, Case{"by the die", true}}) {
    SCOPED_TRACE(c.what);
    BootToFirstTurn({.board = KING_IN_REACH});
    TapCell({3, 0});
    ASSERT_TRUE(WaitForInput());
    if (c.byDie) {
      TapDieOnly({3, 0});  // held up, it counts as a tap on its tile
    } else {
      TapCell({3, 0});
    }
    EXPECT_TRUE(h->LogContains("roll"));
    EXPECT_EQ(d->selectUnit, nullptr);
    EXPECT_EQ(d->nextMode, D::NONE);  // applied at the end of the tap's frame
    EXPECT_EQ(d->nowMode, D::TURN_CHANGE);
    ASSERT_TRUE(h->StepUntil([&] { return d->turnCount == 2; }, 3));
    const int v = At({3, 0})->GetUnitValue();
    EXPECT_TRUE(v >= 1 && v <= 6);
    h->StepSeconds(1.0f);  // dropped back onto its tile's middle
    EXPECT_LT(Length(At({3, 0})->object().Position() - Vec3{1, UnitController::PUT_HEIGHT, -2}),
              1e-3);
  }
}

// The wait after a move of a 4 and after a roll, in both modes.
TEST_F(MatchTest, WaitsCoverTheMoveAndTheRoll) {
  struct Case {
    bool vsCpu;
    bool roll;
    float wait;
  };
  for (const Case c : {Case{true, false, 0.9f}, Case{false, false, 0.6f}, Case{true, true, 1.8f},
                       Case{false, true, 1.5f}}) {
    SCOPED_TRACE(::testing::Message() << "vsCpu " << c.vsCpu << " roll " << c.roll);
    BootToFirstTurn({.vsCpu = c.vsCpu, .cpuLv = 5, .board = KING_IN_REACH});
    TapCell({2, 0});  // the 4
    TapCell(c.roll ? GridPos{2, 0} : GridPos{0, 2});
    EXPECT_NEAR(d->waitTimer, c.wait, 1e-5);
    EXPECT_EQ(d->turnCount, 1);
    // No step runs until the wait is over; the turn change comes right after.
    h->StepSeconds(c.wait - 0.05f);
    EXPECT_EQ(d->turnCount, 1);
    h->StepSeconds(0.1f);
    EXPECT_EQ(d->turnCount, 2);
  }
}

TEST_F(MatchTest, CaptureLeavesTheGridAtOnceAndTheSceneHalfASecondLater) {
  BootToFirstTurn({.board = "b5b4b1b3b2/5/5/5/w5w1w4w3w2"});
  UnitController* mover = At({2, 0});
  UnitController* victim = At({2, 4});
  const ObjectRef victimObject = victim->object();
  TapCell({2, 0});
  TapCell({2, 4});
  EXPECT_EQ(At({2, 4}), mover);
  EXPECT_EQ(mover->Pos, (GridPos{2, 4}));
  EXPECT_EQ(At({2, 0}), nullptr);
  ExpectGridConsistent();
  EXPECT_TRUE(victimObject);
  h->StepSeconds(0.4f);
  EXPECT_TRUE(victimObject);
  EXPECT_LT(victimObject->transform.localScale.x, 0.3f);
  h->StepSeconds(0.15f);
  EXPECT_FALSE(victimObject);
  // The mover lands on its new tile's middle with its value unchanged.
  ASSERT_TRUE(h->StepUntil([&] { return !mover->rb->IsMoving() && !mover->Dropping(); }, 2));
  EXPECT_NEAR(mover->object().Position().x, 0, 1e-4);
  EXPECT_NEAR(mover->object().Position().z, 2, 1e-4);
  EXPECT_EQ(mover->GetUnitValue(), 4);
}

// Which leg a turning move takes first: y first whenever that path is open.
TEST_F(MatchTest, LShapedMovesPreferTheYFirstPath) {
  struct Case {
    const char* what;
    const char* board;
    bool yFirst;
  };
  const Case cases[] = {
      {"both paths open", "b5b4b1b3b2/5/5/5/w32w1w2", true},
      {"only the x-first path open", "b5b4b1b3b2/5/5/w24/w32w1w2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BootToFirstTurn({.board = c.board});
    UnitController* die = At({0, 0});
    ASSERT_EQ(die->GetUnitValue(), 3);
    TapCell({0, 0});
    const Vec3 held = die->object().Position();
    TapCell({2, 1});
    EXPECT_TRUE(h->LogContains("movexy:2-1"));
    // The 3 needs 0.3 s: 0.1 s on the y leg, 0.2 s on the x leg.
    h->StepSeconds(0.05f);
    const Vec3 p = die->object().Position();
    if (c.yFirst) {
      EXPECT_NEAR(p.x, held.x, 1e-4);
      EXPECT_GT(p.z, held.z + 0.05f);
    } else {
      EXPECT_GT(p.x, held.x + 0.05f);
      EXPECT_NEAR(p.z, held.z, 1e-4);
    }
    ASSERT_TRUE(h->StepUntil(
        [&] { return !die->rb->IsMoving() && !die->Dropping() && !die->sq.IsPlaying(); }, 2));
    EXPECT_NEAR(die->object().Position().x, 0, 1e-4);
    EXPECT_NEAR(die->object().Position().z, -1, 1e-4);
  }
}

TEST_F(MatchTest, OpposingDiceOnlyShowTheirRange) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapCell({1, 4});  // black's 4, white to move
  ASSERT_NE(d->selectUnit, nullptr);
  TapCell({1, 0});  // a tile in the black die's range is no move for it
  EXPECT_EQ(d->selectUnit, At({1, 0}));
  EXPECT_FALSE(h->LogContains("move"));
}

TEST_F(MatchTest, FirstTenthOfASecondOfTheMatchIgnoresTouches) {
  Boot({.board = KING_IN_REACH});
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::NORMAL; }, 3));
  ASSERT_TRUE(h->StepUntil([&] { return d->waitTimer <= 0; }, 1));
  TapCellNow({2, 0});
  EXPECT_EQ(d->selectUnit, nullptr);
  EXPECT_FALSE(h->LogContains("choose"));
}

TEST_F(MatchTest, CpuTurnIgnoresTheUsersTouches) {
  BootToFirstTurn({.vsCpu = true, .playerTurnNum = 1, .cpuLv = 5, .board = KING_IN_REACH});
  // The computer (white) moves in its first step: a touch in that frame only waits.
  TapCell({1, 4});
  EXPECT_FALSE(h->LogContains("choose enemy"));
  EXPECT_TRUE(h->LogContains("incpu:Lv.5"));
  EXPECT_TRUE(h->LogContains("cpu take king"));
  EXPECT_TRUE(h->LogContains("movexy:2-4"));
}

}  // namespace
}  // namespace pk::testing
