#pragma once
// A match of the computer against itself with no scene: the match state (rules/match_state.hpp)
// with its own generator, the computer deciding for the side to move. The arena, the
// benchmarks, the soak and the tests all play through this one runner.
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
#include <optional>
#include <vector>

#include "core/analysis.hpp"
#include "core/board_code.hpp"
#include "core/random.hpp"
#include "rules/cpu_decision.hpp"
#include "rules/match_state.hpp"

namespace pk {

struct MatchOutcome {
  int winner = -1;           // 0 white, 1 black
  int turns = 0;             // moves and rolls played
  bool byTurnLimit = false;  // decided by the dice count after the last allowed turn
  bool stalled = false;      // the computer kept choosing refused moves (a fault, never expected)
};

class HeadlessMatch {
 public:
  // The opening as the match scene builds it, from a generator seeded with seed.
  explicit HeadlessMatch(std::uint32_t seed);
  // Any position: sideToMove plays the next turn, which will be turn turnsPlayed + 1.
  HeadlessMatch(const Board& board, int sideToMove, int turnsPlayed, std::uint32_t seed);

  // The match state's turn change; false once the match is over or has stalled.
  bool TurnChange() { return !stalled_ && state_.TurnChange(); }

  // One computer turn at cpuLv for the side to move, applied to the state. A refused choice is
  // decided again, as the match scene does in its next step; after many refusals the match
  // counts as stalled and nothing comes back.
  std::optional<MatchStep> PlayCpuTurn(int cpuLv, CpuTrace trace = {});

  // Plays the match to its end, levels indexed by side.
  MatchOutcome Run(std::array<int, PLAYER_MAX> levels);

  const MatchState& state() const { return state_; }
  const Board& board() const { return state_.board(); }
  const Units& units() const { return state_.units(); }
  const PudAry& pudAry() const { return state_.pudAry(); }
  Random& random() { return random_; }
  int nowPlayer() const { return state_.nowPlayer(); }
  int nextPlayer() const { return state_.nextPlayer(); }
  int turnCount() const { return state_.turnCount(); }
  bool over() const { return stalled_ || state_.over(); }
  bool stalled() const { return stalled_; }
  // The winning side once the match is over, else -1 (also for a stalled match).
  int Winner() const { return stalled_ ? -1 : state_.Winner(); }
  MatchOutcome Outcome() const;

 private:
  Random random_;  // before the state: the opening draws from it
  MatchState state_;
  bool stalled_ = false;
};

// A position met in self-play, with the side to move; the records are not kept (rebuild them
// with UpdateUnitState).
struct SelfPlayPosition {
  Board board;
  int sideToMove = 0;
  int turn = 0;  // the turn about to be played, 1..30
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
