#pragma once
// The end of a match and its winner, decided at each change of turn.

#include "core/analysis.hpp"

namespace pk {

// Turns a match lasts at most; the turn change that would start turn 31 ends it.
constexpr int TURN_LIMIT = 30;

// Whether the match goes on after the turn change that brought the count to turnCount
// (summary freshly rebuilt): both sides still have a king and more than one die, and the
// turn limit is not passed.
bool MatchGoesOn(const PudAry& pudAry, int turnCount);

// The winning side (0 or 1) of a match that has just ended. playerTurn is the side of the user
// (of 1P in a two-player match), nowPlayer the side that made the last move, mineCount and
// theirsCount the dice left to playerTurn and to the other side. Before the limit the side
// that made the last move wins; at the limit the side with more dice, and equal counts go to
// the second player (side 1).
int MatchWinner(int turnCount, int nowPlayer, int playerTurn, int mineCount, int theirsCount);

}  // namespace pk
