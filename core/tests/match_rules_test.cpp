#include <gtest/gtest.h>

#include "core/match_rules.hpp"
#include "core/tests/test_boards.hpp"

namespace pk {
namespace {

struct EndCase {
  const char* code;
  int turnCount;
  bool goesOn;
};

const EndCase kEndCases[] = {
    {"b5b4b1b3b2/5/5/5/w5w4w1w3w2", 1, true},
    {"b5b4b1b3b2/5/5/5/w5w4w1w3w2", 30, true},
    {"b5b4b1b3b2/5/5/5/w5w4w1w3w2", 31, false},  // the turn limit
    {"b5b4b3b3b2/5/5/5/w5w4w1w3w2", 5, false},   // black has no king
    {"b5b4b1b3b2/5/5/5/w5w4w3w3w2", 5, false},   // white has no king
    {"2b12/5/5/5/w5w4w1w3w2", 5, false},         // black has only its king left
    {"b5b4b1b3b2/5/5/5/2w12", 5, false},         // white likewise
    {"b1b13/5/5/5/w11w12", 5, true},             // two dice a side, kings both
};

TEST(MatchGoesOn, EndsWithoutAKingOnOneDieOrAfterThirtyTurns) {
  for (const EndCase& c : kEndCases) {
    Board board = BoardFrom(c.code);
    PudAry pud;
    UpdateUnitState(board.units(), pud);
    EXPECT_EQ(MatchGoesOn(pud, c.turnCount), c.goesOn) << c.code << " turn " << c.turnCount;
  }
}

struct WinnerCase {
  int turnCount, nowPlayer, playerTurn, mine, theirs;
  int winner;
};

// Every row of the decision, from the user's (1P's) side and from the other.
const WinnerCase kWinnerCases[] = {
    // Before the limit: the side that made the last move wins, counts do not matter.
    {12, 0, 0, 5, 5, 0},
    {12, 1, 0, 5, 2, 1},
    {30, 1, 1, 1, 5, 1},
    {30, 0, 1, 3, 3, 0},  // equal counts before the limit: no tie rule
    // At the limit: more dice win, whoever moved last.
    {31, 0, 0, 4, 3, 0},
    {31, 1, 0, 3, 4, 1},
    {31, 1, 1, 4, 2, 1},
    {31, 0, 1, 2, 4, 0},
    // At the limit with equal dice: the second player wins.
    {31, 0, 1, 3, 3, 1},
    {31, 1, 0, 3, 3, 1},
};

TEST(MatchWinner, FollowsTheLastMoveBeforeTheLimitAndTheCountAtIt) {
  for (const WinnerCase& c : kWinnerCases)
    EXPECT_EQ(MatchWinner(c.turnCount, c.nowPlayer, c.playerTurn, c.mine, c.theirs), c.winner)
        << "turn " << c.turnCount << " now " << c.nowPlayer << " player " << c.playerTurn
        << " mine " << c.mine << " theirs " << c.theirs;
}

TEST(MatchWinner, ThirtiethMoveTakingTheLastKingStillGoesByTheCount) {
  // Black's 30th move took white's last king, but white has five dice to black's three and
  // the same turn change reaches the limit.
  Board board = BoardFrom("b5b1b12/5/5/5/w5w4w3w3w2");
  PudAry pud;
  UpdateUnitState(board.units(), pud);
  ASSERT_FALSE(MatchGoesOn(pud, 31));
  EXPECT_EQ(MatchWinner(31, 1, 0, pud[0].playerUnitsCount, pud[1].playerUnitsCount), 0);
  EXPECT_EQ(MatchWinner(31, 1, 1, pud[1].playerUnitsCount, pud[0].playerUnitsCount), 0);
}

}  // namespace
}  // namespace pk
