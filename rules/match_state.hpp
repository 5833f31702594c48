#pragma once
// The match as the rules see it, in one place: the board, the per-side records, the side to
// move, the turn count, which die may roll, a move or a roll applied, the change of turn, the
// end and its winner. The match scene, the headless match, the soak, the arena and the match
// server play through it; it has no clock and no picture.
//
//   MatchState m = MatchState::Opening(random);   // the opening's placing rolls
//   while (m.TurnChange()) {                       // counts, rebuilds pudAry, end test, passes
//     StepResult r = m.Apply({from, to}, random);  // a move; from == to rolls the die
//     if (!r) ...                                  // r.refusal says why; nothing changed
//     ...                                          // *r.step says what to show
//   }
//   int winner = m.Winner();
//
// A plain value: a copy is a match of its own. Every change bumps version(), so a copy kept
// elsewhere (a store shared by processes) tells whether it is still the latest, and
// FormatMatchState / ParseMatchState give its one-line text form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis.hpp"
#include "core/board_code.hpp"
#include "core/face.hpp"
#include "core/grid.hpp"
#include "core/random.hpp"

namespace pk {

enum class MatchPhase {
  TurnChange,  // a turn change is due: at the opening, or after a move or a roll
  Choosing,    // nowPlayer chooses a move or a roll
  Over,        // the match has ended; nowPlayer made the last move
};

// What a side asks to play: the die on `from` goes to `to`; `to` == `from` rolls it in place.
struct MatchChoice {
  GridPos from;
  GridPos to;
  bool IsRoll() const { return from == to; }
};

// Why a choice is refused. A refused choice changes nothing, the random source included.
enum class StepRefusal {
  None,
  NotChoosing,  // no choice is awaited: the turn change comes first
  MatchOver,
  OffBoard,       // a cell outside the board
  NoDie,          // no die stands on `from`
  NotSideToMove,  // the die is the other side's
  OnlyKing,       // the side's only king may not roll
  Unreachable,    // `to` is not one of the die's getMovableTiles
  BadOutcome,     // a roll's given outcome is no orientation in quarter turns of 0..810 degrees
};

// A short English text for logs and replies, such as "the side's only king may not roll".
const char* RefusalText(StepRefusal refusal);

// An applied move or roll, as data: enough to animate it, here or on another screen.
struct MatchStep {
  int side = 0;    // who played
  GridPos from{};  // where the die stood
  GridPos to{};    // where it stands now; == from for a roll
  bool roll = false;
  int xyAction = 0;           // the path of a move: 0 straight, 1 x first, 2 y first (PutUnit's)
  bool capture = false;       // an opposing die stood on `to`; it is off the board now
  int capturedValue = 0;      // that die's face
  int value = 0;              // the die's face after the step; a move keeps it
  Euler orientation{};        // the die's orientation after the step
  std::uint64_t version = 0;  // the state's version with the step applied
};

struct StepResult {
  std::optional<MatchStep> step;  // set exactly when the choice was applied
  StepRefusal refusal = StepRefusal::None;
  explicit operator bool() const { return step.has_value(); }
};

struct MatchStateParse;

class MatchState {
 public:
  // An empty board before its first turn change, which ends it.
  MatchState();
  // The match about to open on `board`: no side to move yet (nowPlayer -1) and no turn
  // counted; the first turn change gives white turn 1. The dice lie on faces (1..6).
  explicit MatchState(const Board& board);
  // A position inside a match: sideToMove (0 or 1) plays turn turnsPlayed + 1 (0..30 played)
  // once the turn change that is due has run, as if the other side had just moved.
  MatchState(const Board& board, int sideToMove, int turnsPlayed);
  // The opening as the match scene builds it (Board::Initial, its placing rolls drawn in order).
  static MatchState Opening(Random& random);

  MatchState(const MatchState& other);
  MatchState& operator=(const MatchState& other);

  const Board& board() const { return board_; }
  const Units& units() const { return board_.units(); }
  // The records of the last turn change; a step does not rebuild them.
  const PudAry& pudAry() const { return pudAry_; }
  // The side to move, or the side that made the last move once the match is over; -1 before
  // the first turn change. References, so a reader may keep them under the game's own names.
  const int& nowPlayer() const { return nowPlayer_; }
  const int& nextPlayer() const { return nextPlayer_; }
  // Turns begun: 0 before the first turn change, 31 when the turn limit ended the match.
  const int& turnCount() const { return turnCount_; }
  MatchPhase phase() const { return phase_; }
  bool over() const { return phase_ == MatchPhase::Over; }
  // Bumped by every change: each applied move or roll and each turn change.
  std::uint64_t version() const { return version_; }
  // The winning side once the match is over, else -1; -1 too for a position that ended at its
  // first turn change (a side was beaten before anybody moved).
  int Winner() const;

  // Why `choice` would be refused now, or StepRefusal::None.
  StepRefusal Check(MatchChoice choice) const;
  // Whether the die on `pos` may roll now: a die of the side to move, and not its only king.
  bool MayRoll(GridPos pos) const;

  // Applies the choice of the side to move: a move to one of the die's getMovableTiles
  // (capturing what stands there), or a roll in place whose outcome is drawn from `random`
  // (RollTarget). A turn change is due afterwards.
  StepResult Apply(MatchChoice choice, Random& random);
  // The same with a roll's outcome decided elsewhere (a match server's): an orientation in
  // quarter turns of 0..810 degrees each, the orientations the text form carries (each lies
  // on a face). A move ignores it.
  StepResult Apply(MatchChoice choice, Euler rolledTo);

  // The change of turn: counts the turn, rebuilds both records with UpdateUnitState and tests
  // for the end (MatchGoesOn). While the match goes on it passes the move to the other side and
  // returns true; at the end it returns false and the match is over. Only due at the opening
  // and after a step: while a side chooses it changes nothing and returns true, once the match
  // is over false.
  bool TurnChange();

 private:
  StepResult Commit(MatchChoice choice, Euler rolledTo);
  void CopyFrom(const MatchState& other);  // all but the board, the records pointed at ours

  friend MatchStateParse ParseMatchState(std::string_view text);

  Board board_;
  PudAry pudAry_{};
  int nowPlayer_ = -1;
  int nextPlayer_ = 0;
  int turnCount_ = 0;
  MatchPhase phase_ = MatchPhase::TurnChange;
  std::uint64_t version_ = 0;
};

// The state as one line of text, for a store shared by processes and for bug reports:
//
//   BOARD ORIENTATIONS SIDE PHASE TURN VERSION
//   b2b2b1b2b5/5/5/5/w2w4w1w2w4 406406307406408406405306406405 w choose 1 1
//
// BOARD is the board code; ORIENTATIONS the dice's orientations in the code's order, three
// digits a die (quarter turns about x, y and z; '-' without dice); SIDE w, b, or '-' while no
// side has moved; PHASE choose, change (a turn change is due) or over; TURN the turn count;
// VERSION the version. An orientation that is no quarter turn of 0..810 degrees is written '?'
// so that the text is refused rather than misread.
std::string FormatMatchState(const MatchState& state);

struct MatchStateParse {
  std::optional<MatchState> state;  // set exactly when the text is valid
  std::string error;                // otherwise what is wrong and where
};

constexpr std::size_t MATCH_STATE_TEXT_MAX = 256;

// Reads the text form, strictly: single spaces, canonical numbers, dice on their faces, the
// orientations agreeing with the board's faces, and a phase the position allows (a side to
// choose only while the match goes on, over only when it has ended). The records are rebuilt
// from the board. Any text is either read or refused with a message; nothing longer than
// MATCH_STATE_TEXT_MAX is looked at.
MatchStateParse ParseMatchState(std::string_view text);

}  // namespace pk
