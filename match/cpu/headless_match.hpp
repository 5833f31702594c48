#pragma once
// A match of the computer against itself with no scene: the same turn change, end test, turn
// limit and winner decision as the match scene, all from core/, and the computer's choice
// carried out as the tap would carry it out. The arena, the benchmarks and the tests all play
// through this one runner.
//
//   HeadlessMatch m(seed);                 // seeds the generator, rolls the opening
//   while (m.TurnChange())                 // counts the turn, rebuilds the records, end test
//     m.PlayCpuTurn(levels[m.nowPlayer()]);
//   int winner = m.Winner();
//
// or simply m.Run({whiteLv, blackLv}).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/analysis.hpp"
#include "core/board_code.hpp"
#include "core/random.hpp"
#include "match/cpu/cpu_decision.hpp"

namespace pk {

struct MatchOutcome {
  int winner = -1;           // 0 white, 1 black
  int turns = 0;             // moves and rolls played
  bool byTurnLimit = false;  // decided by the dice count after the last allowed turn
  bool stalled = false;      // the computer kept choosing refused taps (a fault, never expected)
};

class HeadlessMatch {
 public:
  // The opening as the match scene builds it, from a generator seeded with seed.
  explicit HeadlessMatch(std::uint32_t seed);
  // Any position: sideToMove plays the next turn, which will be turn turnsPlayed + 1.
  HeadlessMatch(const Board& board, int sideToMove, int turnsPlayed, std::uint32_t seed);

  // The change of turn: counts it, rebuilds both records with UpdateUnitState and tests for
  // the end. While the match goes on it passes the move to the other side and returns true.
  bool TurnChange();

  // Carries out a choice as the tile tap does: the die's own tile rolls it (refused for the
  // side's only king), a tile of its getMovableTiles moves it there, capturing. Returns false,
  // and changes nothing, for a refused or impossible choice.
  bool Play(CpuChoice choice);

  // One computer turn at cpuLv for the side to move. A refused choice is decided again, as
  // the match scene does in its next step; after many refusals the match counts as stalled.
  CpuChoice PlayCpuTurn(int cpuLv, CpuTrace trace = {});

  // Plays the match to its end, levels indexed by side.
  MatchOutcome Run(std::array<int, PLAYER_MAX> levels);

  const Board& board() const { return board_; }
  const Units& units() const { return board_.units(); }
  const PudAry& pudAry() const { return pudAry_; }
  Random& random() { return random_; }
  int nowPlayer() const { return nowPlayer_; }
  int nextPlayer() const { return nextPlayer_; }
  int turnCount() const { return turnCount_; }
  bool over() const { return over_; }
  bool stalled() const { return stalled_; }
  // The winning side once the match is over, else -1.
  int Winner() const;
  MatchOutcome Outcome() const;

 private:
  Random random_;
  Board board_;
  PudAry pudAry_{};
  int nowPlayer_ = -1;
  int nextPlayer_ = 0;
  int turnCount_ = 0;
  bool over_ = false;
  bool stalled_ = false;
};

// A position met in self-play, with the side to move; the records are not kept (rebuild them
// with UpdateUnitState).
struct SelfPlayPosition {
  Board board;
  int sideToMove = 0;
  int turn = 0;   // the turn about to be played, 1..30
  int levels[PLAYER_MAX] = {0, 0};
};

// count positions from seeded self-play at levels drawn from 0..9 per match, taken at every
// turn from minTurn on. The same seed gives the same positions.
std::vector<SelfPlayPosition> SelfPlayPositions(std::size_t count, std::uint32_t seed,
                                                int minTurn = 1);
// The same positions handed to `visit` one at a time, none kept; a false from `visit` stops.
void ForEachSelfPlayPosition(std::size_t count, std::uint32_t seed, int minTurn,
                             const std::function<bool(const SelfPlayPosition&)>& visit);

}  // namespace pk
