#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/movement.hpp"
#include "core/random.hpp"
#include "core/tests/test_boards.hpp"

namespace pk {
namespace {

constexpr const char* kInitial = "b5b4b1b3b2/5/5/5/w5w4w1w3w2";

using V = std::vector<GridPos>;

struct MoveCase {
  const char* name;
  const char* code;
  GridPos die;
  V tiles;
};

const MoveCase kMoveCases[] = {
    // The opening: a king in the corner has one free neighbour.
    {"king in corner", "b5b4b1b3b2/5/5/5/w1w4w1w3w2", {0, 0}, {{0, 1}}},
    // Off-board candidates, a candidate on its own side and x-first paths that start on
    // the home row all drop out; the rest keep candidate order.
    {"three on home row", kInitial, {3, 0}, {{3, 3}, {4, 2}, {1, 1}, {2, 2}}},
    // The straight move captures the black die at (1, 4).
    {"four captures", kInitial, {1, 0}, {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 3}}},
    // Candidate order for v = 1 and v = 2 in the open.
    {"one in the open", "5/5/2w12/5/5", {2, 2}, {{2, 3}, {3, 2}, {2, 1}, {1, 2}}},
    {"two in the open",
     "5/5/2w22/5/5",
     {2, 2},
     {{2, 4}, {4, 2}, {2, 0}, {0, 2}, {3, 3}, {3, 1}, {1, 1}, {1, 3}}},
    // (3, 3): both paths blocked by black dice at (3, 2) and (2, 3); empty but unreachable.
    // The same dice block the straight moves to (2, 4) and (4, 2).
    {"both paths blocked", "5/2b22/2w2b21/5/5", {2, 2}, {{2, 0}, {0, 2}, {3, 1}, {1, 1}, {1, 3}}},
    // Only the x-first paths to (3, 3) and (3, 1) are blocked: each still listed once. The
    // blocker stands on the straight path to (4, 2), which goes.
    {"one path blocked",
     "5/5/2w2b21/5/5",
     {2, 2},
     {{2, 4}, {2, 0}, {0, 2}, {3, 3}, {3, 1}, {1, 1}, {1, 3}}},
    // Own dice on targets never count; an opposing die there is a capture.
    {"own and opposing targets",
     "2w12/5/2w21b1/5/5",
     {2, 2},
     {{4, 2}, {2, 0}, {0, 2}, {3, 3}, {3, 1}, {1, 1}, {1, 3}}},
    // A die lying on no face does not move.
    {"value zero", "5/5/2w02/5/5", {2, 2}, {}},
    // A six from the corner of an empty board.
    {"six from corner", "5/5/5/5/w64", {0, 0}, {{2, 4}, {3, 3}, {4, 2}}},
};

class MovableTiles : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovableTiles, ListsReachableTilesInCandidateOrder) {
  const MoveCase& c = GetParam();
  const Board board = BoardFrom(c.code);
  const Unit* die = board.At(c.die);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(Tiles(getMovableTiles(board.units(), *die)), c.tiles);
  EXPECT_EQ(Tiles(getMovableTiles(board.units(), die->Pos, die->GetUnitValue(), die->Type)),
            c.tiles);
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      EXPECT_EQ(IsMovableTile(board.units(), die->Pos, die->GetUnitValue(), die->Type, {x, y}),
                std::find(c.tiles.begin(), c.tiles.end(), GridPos{x, y}) != c.tiles.end())
          << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Positions, MovableTiles, ::testing::ValuesIn(kMoveCases),
                         [](const auto& param) {
                           std::string n = param.param.name;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST(MovableTilesByValue, EdgeValues) {
  const Board board = BoardFrom("5/5/5/5/5");
  EXPECT_TRUE(getMovableTiles(board.units(), {2, 2}, 0, 0).empty());
  EXPECT_TRUE(getMovableTiles(board.units(), {2, 2}, -1, 0).empty());
  EXPECT_TRUE(getMovableTiles(board.units(), {2, 2}, 9, 0).empty());
  EXPECT_EQ(Tiles(getMovableTiles(board.units(), {0, 0}, 8, 0)), (V{{4, 4}}));
  EXPECT_TRUE(getMovableTiles(board.units(), {-1, 2}, 1, 0).empty());
}

// The rules written out the long way: every cell at distance v, ordered by the candidate
// formula, kept when on the board, not the mover's own, and reached by an open path.
V ReferenceTiles(const Units& units, GridPos s, int v, int type) {
  V out;
  for (int i = 0; i < v; ++i) {
    const GridPos four[4] = {{s.x + i, s.y + v - i},
                             {s.x + v - i, s.y - i},
                             {s.x - i, s.y - v + i},
                             {s.x - v + i, s.y + i}};
    for (GridPos t : four) {
      if (!OnBoard(t)) continue;
      const Unit* there = units[t.x][t.y];
      if (there && there->Type == type) continue;
      const auto paths = getBitweenTiles(units, s, t, false);
      if (v == 1 || !paths[0].empty() || !paths[1].empty()) out.push_back(t);
    }
  }
  return out;
}

TEST(MovableTilesByValue, AgreesWithTheLongWayOnRandomBoards) {
  Random rng(2024);
  for (int round = 0; round < 3000; ++round) {
    Board board;
    const int dice = rng.Range(1, 11);
    for (int n = 0; n < dice; ++n)
      board.Place(rng.Range(0, 2), {rng.Range(0, 5), rng.Range(0, 5)}, rng.Range(0, 7));
    for (const auto& column : board.units()) {
      for (const Unit* die : column) {
        if (!die) continue;
        ASSERT_EQ(Tiles(getMovableTiles(board.units(), *die)),
                  ReferenceTiles(board.units(), die->Pos, die->GetUnitValue(), die->Type))
            << board.Code() << " die at " << die->Pos.x << "," << die->Pos.y;
      }
    }
  }
}

TEST(BitweenTiles, StraightBentAndAdjacent) {
  const Board empty = BoardFrom("5/5/5/5/5");
  auto p = getBitweenTiles(empty.units(), {0, 0}, {0, 3}, false);
  EXPECT_EQ(Tiles(p[0]), V{});
  EXPECT_EQ(Tiles(p[1]), (V{{0, 1}, {0, 2}}));

  p = getBitweenTiles(empty.units(), {0, 0}, {3, 2}, false);
  EXPECT_EQ(Tiles(p[0]), (V{{1, 0}, {2, 0}, {3, 0}, {3, 1}}));
  EXPECT_EQ(Tiles(p[1]), (V{{0, 1}, {0, 2}, {1, 2}, {2, 2}}));

  p = getBitweenTiles(empty.units(), {2, 2}, {2, 3}, false);
  EXPECT_TRUE(p[0].empty() && p[1].empty());

  p = getBitweenTiles(empty.units(), {4, 1}, {1, 1}, false);
  EXPECT_EQ(Tiles(p[0]), (V{{3, 1}, {2, 1}}));
  EXPECT_TRUE(p[1].empty());
}

TEST(BitweenTiles, BlockedPathsComeBackEmptyUnlessThrough) {
  // A die at (2, 0) blocks the x-first path from (0, 0) to (3, 2); the y-first one is open.
  const Board board = BoardFrom("5/5/5/5/w11b22");
  auto p = getBitweenTiles(board.units(), {0, 0}, {3, 2}, false);
  EXPECT_TRUE(p[0].empty());
  EXPECT_EQ(Tiles(p[1]), (V{{0, 1}, {0, 2}, {1, 2}, {2, 2}}));
  p = getBitweenTiles(board.units(), {0, 0}, {3, 2}, true);
  EXPECT_EQ(Tiles(p[0]), (V{{1, 0}, {2, 0}, {3, 0}, {3, 1}}));
  // The dice on the end cells are not between them.
  p = getBitweenTiles(board.units(), {0, 0}, {2, 0}, false);
  EXPECT_EQ(Tiles(p[0]), (V{{1, 0}}));
}

TEST(UnitsThroughTile, IgnoresEveryDieInTheWay) {
  const Board board = BoardFrom(kInitial);
  // The three on the home row: all on-board cells at distance 3, occupied or not.
  EXPECT_EQ(Tiles(getUnitsThroughTile(*board.At({3, 0}))),
            (V{{3, 3}, {0, 0}, {4, 2}, {1, 1}, {2, 2}}));
  const Board zero = BoardFrom("5/5/2w02/5/5");
  EXPECT_TRUE(getUnitsThroughTile(*zero.At({2, 2})).empty());
}

TEST(MoveUnit, EmptiesTheOldCellAndCapturesOnTheNew) {
  Board board = BoardFrom(kInitial);
  Unit* mover = board.At({1, 0});
  Unit* victim = board.At({1, 4});
  EXPECT_EQ(MoveUnit(board.units(), {1, 0}, {1, 4}), victim);
  EXPECT_EQ(board.units()[1][0], nullptr);
  EXPECT_EQ(board.units()[1][4], mover);
  EXPECT_EQ(mover->Pos, (GridPos{1, 4}));
  EXPECT_EQ(board.Code(), "b5w4b1b3b2/5/5/5/w51w1w3w2");
  EXPECT_EQ(board.Count(1), 4);

  EXPECT_EQ(MoveUnit(board.units(), {1, 4}, {1, 2}), nullptr);
  EXPECT_EQ(board.Code(), "b51b1b3b2/5/1w43/5/w51w1w3w2");
  // Nothing to move, or a cell off the board: no change.
  EXPECT_EQ(MoveUnit(board.units(), {1, 0}, {1, 1}), nullptr);
  EXPECT_EQ(MoveUnit(board.units(), {1, 2}, {1, 5}), nullptr);
  EXPECT_EQ(board.Code(), "b51b1b3b2/5/1w43/5/w51w1w3w2");
}

}  // namespace
}  // namespace pk
