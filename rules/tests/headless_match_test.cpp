// The match without a scene: opening, taps, turn change, end and winner.

#include <gtest/gtest.h>

#include <string>

#include "core/board_code.hpp"
#include "core/tests/test_boards.hpp"
#include "core/face.hpp"
#include "core/match_rules.hpp"
#include "rules/headless_match.hpp"

namespace pk {
namespace {

TEST(HeadlessMatch, OpensLikeTheMatchSceneAndWhiteMovesFirst) {
  Random same(42);
  const Board expected = Board::Initial(same);
  HeadlessMatch m(42);
  EXPECT_EQ(m.board().Code(), expected.Code());
  ASSERT_TRUE(m.TurnChange());
  EXPECT_EQ(m.turnCount(), 1);
  EXPECT_EQ(m.nowPlayer(), 0);
  EXPECT_EQ(m.nextPlayer(), 1);
  EXPECT_EQ(m.pudAry()[0].playerUnitsCount, 5);
  // The opening's draws come first from the shared generator, then the match's own.
  EXPECT_EQ(m.random(), same);
  ASSERT_TRUE(m.TurnChange());
  EXPECT_EQ(m.nowPlayer(), 1);
}

TEST(HeadlessMatch, TapsAreHeldToTheRules) {
  // White: king (2, 0) and a 3 on (0, 0); black: king (2, 4) and a 2 on (4, 4).
  HeadlessMatch m(BoardFrom("2b11b2/5/5/5/w31w12"), 0, 0, 1);
  ASSERT_TRUE(m.TurnChange());
  Unit* king = m.board().units()[2][0];
  Unit* three = m.board().units()[0][0];
  Unit* blackTwo = m.board().units()[4][4];
  EXPECT_FALSE(m.Play({king, {2, 0}})) << "the only king may not be rolled";
  EXPECT_FALSE(m.Play({three, {0, 1}})) << "not at distance 3";
  EXPECT_FALSE(m.Play({blackTwo, {4, 2}})) << "not the side to move";
  EXPECT_FALSE(m.Play({nullptr, {0, 0}}));
  EXPECT_EQ(m.board().Code(), "2b11b2/5/5/5/w31w12");
  EXPECT_TRUE(m.Play({three, {0, 3}}));
  EXPECT_EQ(m.board().Code(), "2b11b2/w34/5/5/2w12");
}

TEST(HeadlessMatch, RollTurnsTheDieWithTheSharedGenerator) {
  HeadlessMatch m(BoardFrom("2b11b2/5/5/5/w31w12"), 0, 0, 9);
  ASSERT_TRUE(m.TurnChange());
  Random copy = m.random();
  const int expected = FaceValue(RollTarget(copy));
  Unit* three = m.board().units()[0][0];
  ASSERT_TRUE(m.Play({three, {0, 0}}));
  EXPECT_EQ(three->GetUnitValue(), expected);
  EXPECT_EQ(m.random(), copy);
}

TEST(HeadlessMatch, CapturingTheLastKingEndsTheMatchForTheMover) {
  // The white 2 on (2, 2) takes the only black king on (2, 4).
  HeadlessMatch m(BoardFrom("2b11b2/5/2w22/5/2w12"), 0, 4, 1);
  ASSERT_TRUE(m.TurnChange());
  EXPECT_EQ(m.turnCount(), 5);
  const CpuChoice c = m.PlayCpuTurn(9);
  EXPECT_EQ(c.tile, (GridPos{2, 4}));
  EXPECT_FALSE(m.TurnChange());
  EXPECT_TRUE(m.over());
  const MatchOutcome o = m.Outcome();
  EXPECT_EQ(o.winner, 0);
  EXPECT_EQ(o.turns, 5);
  EXPECT_FALSE(o.byTurnLimit);
  EXPECT_FALSE(o.stalled);
}

TEST(HeadlessMatch, AtTheTurnLimitTheDiceDecideAndATieGoesToBlack) {
  struct Case {
    const char* code;
    int winner;
  };
  const Case cases[] = {
      {"2b11b2/5/5/5/w31w12", 1},    // two each: black
      {"2b11b2/5/5/5/w3w2w12", 0},   // three against two: white
      {"b2b21b11/5/5/5/w31w12", 1},  // two against three: black
  };
  for (const Case& c : cases) {
    // Thirty turns played: the next turn change ends the match.
    HeadlessMatch m(BoardFrom(c.code), 0, TURN_LIMIT, 1);
    EXPECT_FALSE(m.TurnChange()) << c.code;
    const MatchOutcome o = m.Outcome();
    EXPECT_TRUE(o.byTurnLimit) << c.code;
    EXPECT_EQ(o.turns, TURN_LIMIT) << c.code;
    EXPECT_EQ(o.winner, c.winner) << c.code;
  }
}

TEST(HeadlessMatch, SameSeedSameMatch) {
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const std::array<int, PLAYER_MAX> levels{static_cast<int>(seed % 10),
                                             static_cast<int>((seed * 3) % 10)};
    HeadlessMatch a(seed), b(seed);
    const MatchOutcome oa = a.Run(levels), ob = b.Run(levels);
    EXPECT_EQ(oa.winner, ob.winner);
    EXPECT_EQ(oa.turns, ob.turns);
    EXPECT_EQ(a.board().Code(), b.board().Code());
  }
}

TEST(HeadlessMatch, EveryPairOfLevelsPlaysToAnEnd) {
  for (int white = 0; white <= 9; ++white)
    for (int black = 0; black <= 9; ++black)
      for (std::uint32_t seed = 0; seed < 3; ++seed) {
        HeadlessMatch m(seed * 100u + static_cast<std::uint32_t>(white * 10 + black));
        const MatchOutcome o = m.Run({white, black});
        EXPECT_FALSE(o.stalled) << white << " v " << black;
        EXPECT_TRUE(o.winner == 0 || o.winner == 1);
        EXPECT_GE(o.turns, 1);
        EXPECT_LE(o.turns, TURN_LIMIT);
      }
}

TEST(HeadlessMatch, SelfPlayPositionsAreReproducibleAndMidMatch) {
  const auto a = SelfPlayPositions(300, 5, 3);
  const auto b = SelfPlayPositions(300, 5, 3);
  ASSERT_EQ(a.size(), 300u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].board.Code(), b[i].board.Code());
    EXPECT_EQ(a[i].sideToMove, b[i].sideToMove);
    EXPECT_GE(a[i].turn, 3);
    PudAry pud{};
    UpdateUnitState(a[i].board.units(), pud);
    EXPECT_TRUE(MatchGoesOn(pud, a[i].turn));
  }
}

}  // namespace
}  // namespace pk
