// The computer against itself without a scene: the opening, whole matches, their outcome and
// the positions self-play gives.

#include <gtest/gtest.h>

#include <string>

#include "core/board_code.hpp"
#include "core/match_rules.hpp"
#include "core/tests/test_boards.hpp"
#include "rules/headless_match.hpp"

namespace pk {
namespace {

TEST(HeadlessMatch, OpensLikeTheMatchScene) {
  Random same(42);
  // Board::Initial advances the generator it is given, so afterwards it stands where the match's
  // own generator must stand once the opening has been placed.
  const Board expected = Board::Initial(same);
  HeadlessMatch m(42);
  EXPECT_EQ(m.board().Code(), expected.Code());
  // The opening's draws come first from the shared generator, then the match's own.
  EXPECT_EQ(m.random(), same);
}

TEST(HeadlessMatch, CapturingTheLastKingEndsTheMatchForTheMover) {
  // The white 2 on (2, 2) takes the only black king on (2, 4).
  HeadlessMatch m(BoardFrom("2b11b2/5/2w22/5/2w12"), 0, 4, 1);
  // The match is built with 4 turns played, so this change opens turn 5. A side must be choosing
  // before a computer turn can be played.
  ASSERT_TRUE(m.TurnChange());
  EXPECT_EQ(m.turnCount(), 5);
  const std::optional<MatchStep> step = m.PlayCpuTurn(9);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->to, (GridPos{2, 4}));
  EXPECT_TRUE(step->capture);
  // The capture itself does not end the match. The next turn change finds black without a king and
  // returns false.
  EXPECT_FALSE(m.TurnChange());
  EXPECT_TRUE(m.over());
  const MatchOutcome o = m.Outcome();
  EXPECT_EQ(o.winner, 0);
  // The outcome gives the last turn that was played, while the turn counter of the match state
  // moves on to 6 in the change that ends such a match.
  EXPECT_EQ(o.turns, 5);
  EXPECT_FALSE(o.byTurnLimit);
  EXPECT_FALSE(o.stalled);
}

// Both kings still stand, so the dice are counted: three white against two black. No turn is
// played here, as the very first change already ends the match.
TEST(HeadlessMatch, AtTheTurnLimitTheOutcomeSaysSo) {
  HeadlessMatch m(BoardFrom("2b11b2/5/5/5/w3w2w12"), 0, TURN_LIMIT, 1);
  EXPECT_FALSE(m.TurnChange());
  const MatchOutcome o = m.Outcome();
  EXPECT_TRUE(o.byTurnLimit);
  EXPECT_EQ(o.turns, TURN_LIMIT);
  EXPECT_EQ(o.winner, 0);
}

TEST(HeadlessMatch, SameSeedSameMatch) {
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    // The two sides mostly get different levels: seed 7 sets level 7 against level 1, since 21 %
    // 10 is 1.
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
        // The seed spells out the pairing, so no two of the 300 matches share one: seed 2 with
        // white 3 and black 7 gives 237.
        HeadlessMatch m(seed * 100u + static_cast<std::uint32_t>(white * 10 + black));
        const MatchOutcome o = m.Run({white, black});
        EXPECT_FALSE(o.stalled) << white << " v " << black;
        EXPECT_TRUE(o.winner == 0 || o.winner == 1);
        EXPECT_GE(o.turns, 1);
        EXPECT_LE(o.turns, TURN_LIMIT);
      }
}

TEST(HeadlessMatch, SelfPlayPositionsAreReproducibleAndMidMatch) {
  // The arguments are the number of positions, the seed, and the lowest turn a position may come
  // from, which the loop checks against each entry.
  const auto a = SelfPlayPositions(300, 5, 3);
  const auto b = SelfPlayPositions(300, 5, 3);
  ASSERT_EQ(a.size(), 300u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].board.Code(), b[i].board.Code());
    EXPECT_EQ(a[i].sideToMove, b[i].sideToMove);
    EXPECT_GE(a[i].turn, 3);
    PudAry pud{};
    // MatchGoesOn judges from the records, not from the board, so they must be filled from the
    // position first.
    UpdateUnitState(a[i].board.units(), pud);
    EXPECT_TRUE(MatchGoesOn(pud, a[i].turn));
  }
}

}  // namespace
}  // namespace pk
