#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/analysis.hpp"
#include "core/movement.hpp"
#include "core/random.hpp"
#include "core/tests/test_boards.hpp"

namespace pk {
namespace {

using V = std::vector<GridPos>;

struct Analysed {
  Board board;
  PudAry pud;
};

Analysed Analyse(const char* code) {
  Analysed a{BoardFrom(code), {}};
  UpdateUnitState(a.board.units(), a.pud);
  return a;
}

TEST(UpdateUnitState, OpeningHasOneKingAndFiveDiceASide) {
  Analysed a = Analyse("b5b4b1b3b2/5/5/5/w5w4w1w3w2");
  for (int side = 0; side < PLAYER_MAX; ++side) {
    const PlayerUnitData& pud = a.pud[side];
    const int row = side == 0 ? 0 : 4;
    EXPECT_EQ(pud.playerKingCount, 1);
    EXPECT_EQ(pud.playerUnitsCount, 5);
    EXPECT_EQ(Cells(pud.playerUnits), (V{{0, row}, {1, row}, {3, row}, {4, row}}));
    EXPECT_EQ(Cells(pud.playerKings), (V{{2, row}}));
    EXPECT_EQ(pud.playerKingPosition, (GridPos{2, row}));
    EXPECT_EQ(pud.King(), a.board.At({2, row}));
    EXPECT_EQ(Tiles(pud.playerKingMovable), (V{{2, side == 0 ? 1 : 3}}));
  }
}

TEST(UpdateUnitState, TheLastKingInScanOrderIsTheKing) {
  // White kings at (1, 3), (3, 0) and (3, 2); the black two reaches only the first.
  Analysed a = Analyse("b24/1w13/3w11/5/3w11");
  const PlayerUnitData& white = a.pud[0];
  EXPECT_EQ(white.playerKingCount, 3);
  EXPECT_EQ(Cells(white.playerKings), (V{{1, 3}, {3, 0}, {3, 2}}));
  EXPECT_EQ(white.King(), a.board.At({3, 2}));
  EXPECT_EQ(white.playerKingPosition, (GridPos{3, 2}));
  EXPECT_EQ(Tiles(white.playerKingMovable), (V{{3, 3}, {4, 2}, {3, 1}, {2, 2}}));
  // The queries look at that king only.
  EXPECT_TRUE(GetCheckingUnits(a.board.units(), a.pud, 0, true).empty());
  EXPECT_TRUE(GetGuardUnits(a.board.units(), a.pud, 0).empty());
}

TEST(UpdateUnitState, ASideWithoutKingsKeepsOnlyTheLastKingsCell) {
  // The black one captures the white king.
  Analysed a = Analyse("5/5/2b12/2w12/w54");
  ASSERT_EQ(a.pud[0].King(), a.board.At({2, 1}));
  a.board.Move({2, 2}, {2, 1});
  UpdateUnitState(a.board.units(), a.pud);
  const PlayerUnitData& white = a.pud[0];
  EXPECT_EQ(white.playerKingCount, 0);
  EXPECT_TRUE(white.playerKings.empty());
  EXPECT_TRUE(white.playerKingMovable.empty());
  EXPECT_EQ(white.King(), nullptr);
  EXPECT_EQ(white.playerKingPosition, (GridPos{2, 1}));
  EXPECT_EQ(white.playerUnitsCount, 1);

  // A king rolled away is no king either.
  Analysed b = Analyse("5/5/5/2w12/5");
  b.board.At({2, 1})->SetValue(3);
  UpdateUnitState(b.board.units(), b.pud);
  EXPECT_EQ(b.pud[0].King(), nullptr);
  EXPECT_EQ(b.pud[0].playerKingPosition, (GridPos{2, 1}));
  EXPECT_EQ(Cells(b.pud[0].playerUnits), (V{{2, 1}}));
}

TEST(UpdateUnitState, SharedTilesAppearOnceWhereTheyFirstCame) {
  Analysed a = Analyse("5/5/5/5/w11w12");
  EXPECT_EQ(Tiles(a.pud[0].playerUnitsMovable), (V{{0, 1}, {1, 0}, {2, 1}, {3, 0}}));
  EXPECT_EQ(a.pud[1].playerUnitsCount, 0);
}

TEST(UpdateUnitState, RebuildsFromScratchAndKeepsTheInvariants) {
  Random rng(11);
  PudAry pud;
  for (int round = 0; round < 500; ++round) {
    Board board;
    for (int n = rng.Range(0, 11); n > 0; --n)
      board.Place(rng.Range(0, 2), {rng.Range(0, 5), rng.Range(0, 5)}, rng.Range(0, 7));
    UpdateUnitState(board.units(), pud);  // reuses the records of the last round
    for (int side = 0; side < PLAYER_MAX; ++side) {
      const PlayerUnitData& p = pud[side];
      ASSERT_EQ(p.playerUnitsCount, board.Count(side));
      ASSERT_EQ(p.playerUnitsCount, static_cast<int>(p.playerUnits.size() + p.playerKings.size()));
      ASSERT_EQ(p.playerKingCount, static_cast<int>(p.playerKings.size()));
      for (const Unit* u : p.playerKings) ASSERT_EQ(u->GetUnitValue(), 1);
      for (const Unit* u : p.playerUnits) ASSERT_NE(u->GetUnitValue(), 1);
      if (p.playerKingCount == 0) continue;
      // A king is in check exactly when the other side's movable tiles include it.
      const bool checked = !GetCheckingUnits(board.units(), pud, side, false).empty();
      ASSERT_EQ(checked, pud[1 - side].playerUnitsMovable.contains(p.playerKingPosition))
          << board.Code();
    }
  }
}

TEST(CheckingUnits, AnAdjacentOneGivesCheckAndLeavesNoGuard) {
  Analysed a = Analyse("5/2b12/2w12/5/5");
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 0, false)), (V{{2, 3}}));
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 0, true)), (V{{2, 3}}));
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 1, false)), (V{{2, 2}}));
  EXPECT_TRUE(GetGuardUnits(a.board.units(), a.pud, 0).empty());
}

TEST(CheckingUnits, NonKingsComeBeforeKings) {
  // Black king (1, 2) and black two (3, 1) both reach the white king at (1, 1);
  // the black king comes first in scan order but second in the answer.
  Analysed a = Analyse("5/5/1b13/1w11b21/5");
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 0, false)), (V{{3, 1}, {1, 2}}));
}

TEST(CheckingUnits, ThroughCountsDistanceBlockedMovesDoNot) {
  // Black three at (0, 3) over its own die at (0, 2) to the white king at (0, 0).
  Analysed a = Analyse("5/b34/b54/5/w14");
  EXPECT_TRUE(GetCheckingUnits(a.board.units(), a.pud, 0, false).empty());
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 0, true)), (V{{0, 3}}));
}

TEST(CheckingUnits, AnySideNumberButZeroMeansTheSecondPlayer) {
  Analysed a = Analyse("2b12/2w12/5/5/2w12");
  const V expected{{2, 3}};
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 1, false)), expected);
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 5, false)), expected);
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, -1, true)), expected);
}

struct GuardCase {
  const char* name;
  const char* code;  // the white king is examined
  V threats;
  V guards;
};

const GuardCase kGuardCases[] = {
    // Black three two columns and one row from the king at (2, 0).
    {"x first corner", "5/5/5/2w21b3/2w12", {{4, 1}}, {{2, 1}}},
    {"both corners, x first listed first", "5/5/5/2w21b3/2w11w5", {{4, 1}}, {{2, 1}, {4, 0}}},
    {"a black die on the other path guards nothing", "5/5/5/2w21b3/2w11b5", {{4, 1}}, {{2, 1}}},
    // A threat along the row to the king at (0, 2).
    {"row: one black die between", "5/5/w11b31b4/5/5", {{4, 2}}, {}},
    {"row: one white die between", "5/5/w11w21b4/5/5", {{4, 2}}, {{2, 2}}},
    {"row: two dice between", "5/5/w1w21w2b4/5/5", {{4, 2}}, {}},
    // A threat along the column to the king at (0, 0).
    {"column: one white die between", "5/b34/5/w24/w14", {{0, 3}}, {{0, 1}}},
    // The white two at (1, 1) stands alone on a path of both black threes.
    {"one die blocks two threats", "5/5/1b33/1w2b32/w14", {{1, 2}, {2, 1}}, {{1, 1}, {1, 1}}},
};

class GuardUnits : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardUnits, NameTheLoneOwnDieOnEachThreatPath) {
  const GuardCase& c = GetParam();
  Analysed a = Analyse(c.code);
  ASSERT_EQ(a.pud[0].playerKingCount, 1);
  EXPECT_EQ(Cells(GetCheckingUnits(a.board.units(), a.pud, 0, true)), c.threats);
  EXPECT_EQ(Cells(GetGuardUnits(a.board.units(), a.pud, 0)), c.guards);
}

INSTANTIATE_TEST_SUITE_P(Positions, GuardUnits, ::testing::ValuesIn(kGuardCases),
                         [](const auto& param) {
                           std::string n;
                           for (char ch : std::string(param.param.name))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(GuardUnits, AnySideNumberButZeroMeansTheSecondPlayer) {
  // The black king at (2, 4), the white three at (2, 1), the black two at (2, 3) between.
  Analysed a = Analyse("2b12/2b22/5/2w32/5");
  EXPECT_EQ(Cells(GetGuardUnits(a.board.units(), a.pud, 1)), (V{{2, 3}}));
  EXPECT_EQ(Cells(GetGuardUnits(a.board.units(), a.pud, 7)), (V{{2, 3}}));
}

TEST(MovableUnits, NonKingsFirstThenKings) {
  Analysed a = Analyse("5/3b11/3w21/1w13/5");
  const Units& u = a.board.units();
  EXPECT_EQ(Cells(GetMovableUnits(u, a.pud, 0, {1, 2}, false)), (V{{3, 2}, {1, 1}}));
  EXPECT_EQ(Cells(GetMovableUnits(u, a.pud, 0, {1, 2}, true)), (V{{3, 2}, {1, 1}}));
  // The black one at (3, 3) reaches (3, 2): a capture.
  EXPECT_EQ(Cells(GetMovableUnits(u, a.pud, 1, {3, 2}, false)), (V{{3, 3}}));
}

TEST(MovableUnits, ATileNoDieCanMoveToGivesNothingEvenThrough) {
  Analysed a = Analyse("5/3b11/3w21/1w13/5");
  const Units& u = a.board.units();
  EXPECT_TRUE(GetMovableUnits(u, a.pud, 0, {4, 4}, false).empty());
  EXPECT_TRUE(GetMovableUnits(u, a.pud, 0, {4, 4}, true).empty());
  // (3, 4) lies at the white two's distance, but behind the black die: no white die moves
  // there, so the answer is empty also when blocking dice are ignored.
  ASSERT_EQ(Tiles(getUnitsThroughTile(*a.board.At({3, 2})))[0], (GridPos{3, 4}));
  EXPECT_TRUE(GetMovableUnits(u, a.pud, 0, {3, 4}, true).empty());
}

}  // namespace
}  // namespace pk
