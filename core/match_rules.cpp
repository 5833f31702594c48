#include "core/match_rules.hpp"

namespace pk {

bool MatchGoesOn(const PudAry& pudAry, int turnCount) {
  for (const PlayerUnitData& pud : pudAry)
    if (pud.playerKingCount == 0 || pud.playerUnitsCount == 1) return false;
  return turnCount <= TURN_LIMIT;
}

int MatchWinner(int turnCount, int nowPlayer, int playerTurn, int mineCount, int theirsCount) {
  const int otherTurn = playerTurn == 0 ? 1 : 0;
  bool playerWins = false;
  if (turnCount <= TURN_LIMIT) {
    // Ended on a move: only the side to move takes dice, so the mover has won.
    playerWins = nowPlayer == playerTurn;
  } else {
    // At the limit the dice decide; a tie goes to the second player.
    playerWins = mineCount > theirsCount || (playerTurn == 1 && mineCount == theirsCount);
  }
  return playerWins ? playerTurn : otherTurn;
}

}  // namespace pk
