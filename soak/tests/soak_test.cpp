/*
 * Tests the checkers first and the run second. The SoakCheck tests feed them sound positions,
 * which must give no fault, and positions broken on purpose, which must give a line naming the
 * fault. Grids that break the rules are set up in LooseGrid by writing cells and dice directly.
 * The SoakRun tests cover how match numbers become levels and seeds, and that threads do not
 * change the result.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/board_code.hpp"
#include "soak/soak.hpp"

namespace pk {
namespace {

// A grid put together by hand, so that it can be broken in ways a Board refuses.
struct LooseGrid {
  // Sized once and never grown, because `units` points into this storage. A copied LooseGrid would
  // still point at the dice of the original.
  std::vector<PlainUnit> dice = std::vector<PlainUnit>(12);
  Units units{};

  PlainUnit& Put(std::size_t slot, int type, GridPos cell, int value) {
    dice[slot] = PlainUnit(type, cell, value);
    units[cell.x][cell.y] = &dice[slot];
    return dice[slot];
  }
};

TEST(SoakCheck, HealthyPositionsPass) {
  // Rows run from the highest y down to 0. A letter and digit are a die and its face, a lone digit
  // counts empty cells: "2b1w61" is two empty cells, a black 1, a white 6 and one empty cell.
  for (const char* code : {"b5b4b1b3b2/5/5/5/w5w4w1w3w2", "5/2b1w61/5/w1b4b62/4b2"}) {
    SCOPED_TRACE(code);
    const BoardParse parsed = ParseBoardCode(code);
    ASSERT_TRUE(parsed.board) << parsed.error;
    std::vector<std::string> out;
    EXPECT_EQ(CheckTurnChange(parsed.board->units(), 31, out), 0);
    EXPECT_TRUE(out.empty());
  }
}

TEST(SoakCheck, EachBrokenGridIsNamed) {
  struct Case {
    const char* name;
    void (*breakIt)(LooseGrid&);
    const char* expected;  // part of the one fault line
  };
  const Case cases[] = {
      {"Pos differs from the cell",
       [](LooseGrid& g) {
         g.Put(0, 0, {1, 1}, 3).Pos = {2, 1};
       },
       "cell (1, 1) holds a die whose Pos is (2, 1)"},
      {"one die in two cells",
       [](LooseGrid& g) {
         g.Put(0, 1, {3, 4}, 2);
         // The scan meets (3, 2) before (3, 4), so the line names them in that order. The die's
         // Pos is still (3, 4), which makes (3, 2) a second fault; that is why the loop below asks
         // for at least one.
         g.units[3][2] = &g.dice[0];
       },
       "the die on (3, 2) also stands on (3, 4)"},
      {"six dice on one side",
       [](LooseGrid& g) {
         for (int x = 0; x < TILE_X; ++x) g.Put(static_cast<std::size_t>(x), 0, {x, 0}, 2);
         g.Put(5, 0, {0, 1}, 3);
       },
       "white has 6 dice"},
      {"a die of no side",
       [](LooseGrid& g) {
         g.Put(0, 2, {4, 4}, 5);
       },
       "the die on (4, 4) has side 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LooseGrid g;
    c.breakIt(g);
    std::vector<std::string> out;
    EXPECT_GE(CheckGrid(g.units, out), 1);
    bool named = false;
    for (const std::string& line : out) named = named || line.find(c.expected) != std::string::npos;
    EXPECT_TRUE(named) << (out.empty() ? std::string("no fault") : out.front());
  }
}

TEST(SoakCheck, TurnChangeWantsFacesAndTheTurnLimit) {
  LooseGrid g;
  g.Put(0, 0, {0, 0}, 1);
  g.Put(1, 1, {4, 4}, 0);  // tilted onto an edge
  std::vector<std::string> out;
  // The same grid passes here and fails in the next line, which shows that only the turn change
  // asks for a face.
  EXPECT_EQ(CheckGrid(g.units, out), 0);
  EXPECT_EQ(CheckTurnChange(g.units, 31, out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("the die on (4, 4) shows 0"), std::string::npos) << out[0];

  g.dice[1].SetValue(6);
  // The checks append, so the earlier line has to go before the lines are counted again.
  out.clear();
  EXPECT_EQ(CheckTurnChange(g.units, 32, out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("turn count 32 passed 31"), std::string::npos) << out[0];
}

TEST(SoakCheck, StateTextMustReadBack) {
  // The parse result is used without a test, so the codes given here must be ones ParseBoardCode
  // accepts, a die showing 0 included.
  const auto text = [](const char* code, std::vector<std::string>& out) {
    return CheckStateText(MatchState(*ParseBoardCode(code).board), out);
  };
  std::vector<std::string> out;
  EXPECT_EQ(text("b5b4b1b3b2/5/5/5/w5w4w1w3w2", out), 0);
  // A die on an edge has no orientation the text can carry.
  EXPECT_EQ(text("b5b4b1b3b2/5/5/5/w5w4w1w3w0", out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("is refused: board: the die on (4, 0) shows 0"), std::string::npos)
      << out[0];
}

TEST(SoakRun, EveryHundredMatchesPlayEachPairingOfLevelsOnce) {
  std::set<std::pair<int, int>> pairs;
  std::set<std::uint32_t> seeds;
  // The levels depend on the index modulo 100 alone, so this later hundred must cover the same
  // pairs as the first.
  for (std::uint64_t i = 300; i < 400; ++i) {
    const SoakMatch m = SoakMatchFor(7, i);
    EXPECT_EQ(m.index, i);
    pairs.insert({m.levels[0], m.levels[1]});
    seeds.insert(m.seed);
    EXPECT_EQ(SoakMatchFor(7, i).seed, m.seed);
  }
  EXPECT_EQ(pairs.size(), 100u);
  EXPECT_EQ(seeds.size(), 100u);
  EXPECT_NE(SoakMatchFor(7, 0).seed, SoakMatchFor(8, 0).seed);
}

TEST(SoakRun, ReportDoesNotDependOnTheJobCount) {
  SoakOptions o;
  o.matches = 40;
  o.seed = 3;
  o.jobs = 1;
  const SoakReport one = RunSoak(o);
  // 40 does not divide by 3, so the slices have 13, 13 and 14 matches and uneven ones are covered
  // too.
  o.jobs = 3;
  const SoakReport three = RunSoak(o);
  EXPECT_EQ(one.matchesPlayed, 40u);
  EXPECT_EQ(one.violations, 0u);
  EXPECT_EQ(three.matchesPlayed, one.matchesPlayed);
  EXPECT_EQ(three.moves, one.moves);
  EXPECT_EQ(three.wins[0], one.wins[0]);
  EXPECT_EQ(three.wins[1], one.wins[1]);
  EXPECT_EQ(three.byTurnLimit, one.byTurnLimit);
  // Holds only when no match stalled or ended without a winner, since those add no win.
  EXPECT_EQ(one.wins[0] + one.wins[1], one.matchesPlayed);
}

}  // namespace
}  // namespace pk
