/*
 * Holds the rules of a running match as a small state machine, and its one-line text form.
 * TurnChange counts the turn, rebuilds the records and opens the choice; Apply tests the choice
 * with Check, lets Commit change the board, and leaves the next turn change due. The records in
 * pudAry_ point at dice of board_, so copying has to redirect them. The parser fills the same
 * private fields directly and then tests that board, side, phase and turn could belong together.
 */
#include "rules/match_state.hpp"

#include <cassert>
#include <charconv>

#include "core/match_rules.hpp"
#include "core/movement.hpp"
#include "core/shown.hpp"

namespace pk {
namespace {

// An orientation travels as whole quarter turns, one digit an angle: every orientation the
// match gives a die (the placing rolls, the rolls, a face laid out) is one.
constexpr int kQuarterTurnMax = 9;

// The digit of an angle, or '?' for an angle that is no quarter turn of 0..810 degrees.
char QuarterDigit(float degrees) {
  // Written as a negation so that NaN, which fails both comparisons, is turned away before the
  // cast to int. Then 270 gives 3 and the digit '3', while 100 gives 1, and 1 * 90 is not 100, so
  // '?'.
  if (!(degrees >= 0 && degrees <= 90.0f * kQuarterTurnMax)) return '?';
  const int quarters = static_cast<int>(degrees / 90.0f);
  return static_cast<float>(quarters) * 90.0f == degrees ? static_cast<char>('0' + quarters) : '?';
}

bool InQuarterTurns(Euler e) {
  return QuarterDigit(e.x) != '?' && QuarterDigit(e.y) != '?' && QuarterDigit(e.z) != '?';
}

std::string Cell(GridPos p) {
  std::string s = "(";
  s += std::to_string(p.x);
  s += ", ";
  s += std::to_string(p.y);
  s += ')';
  return s;
}

// A whole decimal number written the one way: digits only, no leading zero but for 0 itself.
std::optional<std::uint64_t> CanonicalNumber(std::string_view text) {
  // Twenty digits is the length of 18446744073709551615, the largest 64-bit value. A larger number
  // of the same length passes here and is refused below, when from_chars reports it out of range.
  if (text.empty() || text.size() > 20) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const char* PhaseName(MatchPhase phase) {
  switch (phase) {
    case MatchPhase::Choosing:
      return "choose";
    case MatchPhase::TurnChange:
      return "change";
    case MatchPhase::Over:
      return "over";
  }
  return "?";
}

// The board code's order: rows from y = 4 down, within a row x = 0..4.
template <class F>
void ForEachInCodeOrder(F f) {
  // Writer and parser both walk the board through this one order, which is what ties each group of
  // three digits to its die.
  for (int y = TILE_Y - 1; y >= 0; --y)
    for (int x = 0; x < TILE_X; ++x) f(GridPos{x, y});
}

}  // namespace

const char* RefusalText(StepRefusal refusal) {
  switch (refusal) {
    case StepRefusal::None:
      return "applied";
    case StepRefusal::NotChoosing:
      return "no side is choosing: the turn change comes first";
    case StepRefusal::MatchOver:
      return "the match is over";
    case StepRefusal::OffBoard:
      return "a cell off the board";
    case StepRefusal::NoDie:
      return "no die stands there";
    case StepRefusal::NotSideToMove:
      return "that die belongs to the side not to move";
    case StepRefusal::OnlyKing:
      return "the side's only king may not roll";
    case StepRefusal::Unreachable:
      return "the die cannot move to that tile";
    case StepRefusal::BadOutcome:
      return "a roll ends in quarter turns of 0 to 810 degrees";
  }
  return "refused";
}

MatchState::MatchState() = default;

MatchState::MatchState(const Board& board) : board_(board) {}

// Stores the side that does not move next, because the first TurnChange passes the move on:
// sideToMove 0 is kept as nowPlayer_ 1, and the turn change makes it 0.
MatchState::MatchState(const Board& board, int sideToMove, int turnsPlayed)
    : board_(board),
      nowPlayer_(sideToMove == 0 ? 1 : 0),
      nextPlayer_(sideToMove == 0 ? 0 : 1),
      turnCount_(turnsPlayed) {
  // With the whole limit played, the next turn change counts one past it and ends the match.
  assert(turnsPlayed >= 0 && turnsPlayed <= TURN_LIMIT);
}

MatchState MatchState::Opening(Random& random) { return MatchState(Board::Initial(random)); }

// A memberwise copy would leave the records pointing into the other match's board. Declaring the
// copy operations also means there is no implicit move, so moving a state copies it and redirects
// the pointers too.
MatchState::MatchState(const MatchState& other) : board_(other.board_) { CopyFrom(other); }

MatchState& MatchState::operator=(const MatchState& other) {
  if (this != &other) {
    board_ = other.board_;
    CopyFrom(other);
  }
  return *this;
}

// Expects board_ to hold the copy of other.board_ already, since SameDie looks up our counterpart
// of each die there. Both callers copy the board first.
void MatchState::CopyFrom(const MatchState& other) {
  // The records name dice of the other board, captured ones too: point them at ours.
  pudAry_ = other.pudAry_;
  for (PlayerUnitData& pud : pudAry_)
    pud.RenameUnits([&](const Unit* die) { return board_.SameDie(other.board_, die); });
  nowPlayer_ = other.nowPlayer_;
  nextPlayer_ = other.nextPlayer_;
  turnCount_ = other.turnCount_;
  phase_ = other.phase_;
  version_ = other.version_;
}

// Reads the counts rebuilt by the turn change that ended the match. That turn change did not pass
// the move on, so nowPlayer_ is still the side that moved last.
int MatchState::Winner() const {
  // A position that ended at its first turn change was over before anybody moved.
  if (phase_ != MatchPhase::Over || nowPlayer_ < 0) return -1;
  // Seen from white; the decision names the same side from either point of view.
  return MatchWinner(turnCount_, nowPlayer_, 0, pudAry_[0].playerUnitsCount,
                     pudAry_[1].playerUnitsCount);
}

// The order of the tests matters: the phase test ensures nowPlayer_ is 0 or 1 before it indexes
// pudAry_, and the board test comes before the cells are looked up.
StepRefusal MatchState::Check(MatchChoice choice) const {
  if (phase_ == MatchPhase::Over) return StepRefusal::MatchOver;
  if (phase_ != MatchPhase::Choosing) return StepRefusal::NotChoosing;
  if (!OnBoard(choice.from) || !OnBoard(choice.to)) return StepRefusal::OffBoard;
  const PlainUnit* die = board_.At(choice.from);
  if (die == nullptr) return StepRefusal::NoDie;
  if (die->Type != nowPlayer_) return StepRefusal::NotSideToMove;
  if (choice.IsRoll()) {
    // A king is a die showing 1. The king count dates from the last turn change but still fits the
    // board, because a step that alters the board also leaves the Choosing phase.
    const bool onlyKing = pudAry_[nowPlayer_].playerKingCount == 1 && die->GetUnitValue() == 1;
    return onlyKing ? StepRefusal::OnlyKing : StepRefusal::None;
  }
  return getMovableTiles(board_.units(), *die).contains(choice.to) ? StepRefusal::None
                                                                   : StepRefusal::Unreachable;
}

bool MatchState::MayRoll(GridPos pos) const { return Check({pos, pos}) == StepRefusal::None; }

StepResult MatchState::Apply(MatchChoice choice, Random& random) {
  const StepRefusal refusal = Check(choice);
  if (refusal != StepRefusal::None) return {std::nullopt, refusal};
  // The draw comes only now: a refused roll leaves the match's random sequence alone.
  return Commit(choice, choice.IsRoll() ? RollTarget(random) : Euler{});
}

// The outcome is tested last and for rolls only. An angle such as 45 degrees has no digit, so a
// state holding it would be written with '?' and could not be read back.
StepResult MatchState::Apply(MatchChoice choice, Euler rolledTo) {
  StepRefusal refusal = Check(choice);
  if (refusal == StepRefusal::None && choice.IsRoll() && !InQuarterTurns(rolledTo))
    refusal = StepRefusal::BadOutcome;
  if (refusal != StepRefusal::None) return {std::nullopt, refusal};
  return Commit(choice, rolledTo);
}

// Must be called only after Check has accepted the choice: the die is used without a null test.
// The records keep their old contents until TurnChange.
StepResult MatchState::Commit(MatchChoice choice, Euler rolledTo) {
  PlainUnit* die = board_.At(choice.from);
  MatchStep step;
  step.side = nowPlayer_;
  step.from = choice.from;
  step.to = choice.to;
  step.roll = choice.IsRoll();
  if (step.roll) {
    die->SetOrientation(rolledTo);
  } else {
    // A turning move goes y first whenever that path is open.
    if (choice.from.x != choice.to.x && choice.from.y != choice.to.y) {
      // Asked for before the move, while the dice still stand where the path was chosen. From (1,
      // 1) to (3, 2) both coordinates differ, so an open routes[1] gives 2, otherwise an open
      // routes[0] gives 1.
      const auto routes = getBitweenTiles(board_.units(), choice.from, choice.to, false);
      step.xyAction = !routes[1].empty() ? 2 : !routes[0].empty() ? 1 : 0;
    }
    // The captured die has to be read before board_.Move, which puts the moving die on this tile.
    if (const PlainUnit* taken = board_.At(choice.to)) {
      step.capture = true;
      step.capturedValue = taken->GetUnitValue();
    }
    board_.Move(choice.from, choice.to);
  }
  step.value = die->GetUnitValue();
  step.orientation = die->Orientation();
  phase_ = MatchPhase::TurnChange;
  // Raised before it is stored, so the step carries the same version the state now reports.
  step.version = ++version_;
  return {step, StepRefusal::None};
}

// The count goes up before the end test, so MatchGoesOn judges the turn about to begin. The
// version rises even when the match ends here.
bool MatchState::TurnChange() {
  if (phase_ != MatchPhase::TurnChange) return phase_ == MatchPhase::Choosing;
  ++turnCount_;
  ++version_;
  UpdateUnitState(board_.units(), pudAry_);
  if (!MatchGoesOn(pudAry_, turnCount_)) {
    phase_ = MatchPhase::Over;
    return false;
  }
  // Before the first turn change nowPlayer_ is -1, so this gives 0 and white starts; after that it
  // goes 0, 1, 0.
  nowPlayer_ = nowPlayer_ + 1 >= PLAYER_MAX ? 0 : nowPlayer_ + 1;
  nextPlayer_ = nowPlayer_ == 1 ? 0 : 1;
  phase_ = MatchPhase::Choosing;
  return true;
}

// --- The text form ----------------------------------------------------------------------

std::string FormatMatchState(const MatchState& state) {
  const Board& board = state.board();
  std::string out = board.Code();
  out += ' ';
  const std::size_t before = out.size();
  ForEachInCodeOrder([&](GridPos p) {
    if (const PlainUnit* die = board.At(p)) {
      const Euler e = die->Orientation();
      out += QuarterDigit(e.x);
      out += QuarterDigit(e.y);
      out += QuarterDigit(e.z);
    }
  });
  // Keeps the field from being empty on a board without dice, since the parser refuses empty
  // fields.
  if (out.size() == before) out += '-';
  out += ' ';
  out += state.nowPlayer() == 0 ? "w" : state.nowPlayer() == 1 ? "b" : "-";
  out += ' ';
  out += PhaseName(state.phase());
  out += ' ';
  out += std::to_string(state.turnCount());
  out += ' ';
  out += std::to_string(state.version());
  return out;
}

MatchStateParse ParseMatchState(std::string_view text) {
  MatchStateParse out;
  // Destroys the half-built state along with setting the message, so state and board below are
  // dangling after a call. Every use therefore returns at once.
  const auto fail = [&out](std::string message) {
    out.state.reset();
    out.error = std::move(message);
    return std::move(out);
  };
  if (text.size() > MATCH_STATE_TEXT_MAX)
    return fail("longer than " + std::to_string(MATCH_STATE_TEXT_MAX) + " characters");

  constexpr std::size_t kFields = 6;
  std::string_view fields[kFields];
  std::size_t count = 0;
  // Positions in messages count from 1. A leading, doubled or trailing space, or an empty text,
  // shows up as an empty field.
  for (std::size_t start = 0;;) {
    const std::size_t space = text.find(' ', start);
    const std::string_view field = text.substr(
        start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (field.empty())
      return fail("empty field at char " + std::to_string(start + 1) +
                  " (fields are separated by one space, with none at either end)");
    // Tested before the store, so a seventh field cannot be written past the end of the array.
    if (count == kFields)
      return fail("more than 6 fields; expected BOARD ORIENTATIONS SIDE PHASE TURN VERSION");
    fields[count++] = field;
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (count != kFields)
    return fail("expected 6 fields BOARD ORIENTATIONS SIDE PHASE TURN VERSION, found " +
                std::to_string(count));

  BoardParse parsed = ParseBoardCode(fields[0]);
  if (!parsed.board) return fail("board: " + parsed.error);
  // Built in place; a fault found later takes it away again.
  MatchState& state = out.state.emplace(*parsed.board);
  Board& board = state.board_;

  // Orientations, in the code's order, each agreeing with the face the code gives.
  const std::string_view turns = fields[1];
  std::size_t dice = 0, at = 0;
  std::string fault;
  ForEachInCodeOrder([&](GridPos p) {
    PlainUnit* die = board.At(p);
    // A return in here leaves just this cell, not the parser, so the first fault is kept and the
    // remaining cells are skipped.
    if (die == nullptr || !fault.empty()) return;
    ++dice;
    // Remembered before SetOrientation below replaces the orientation that came with the board
    // code, so the two faces can be compared.
    const int face = die->GetUnitValue();
    if (face < 1 || face > 6) {
      fault = "board: the die on " + Cell(p) + " shows " + std::to_string(face) +
              "; a die in a match lies on a face 1..6";
      return;
    }
    // The die is already counted, so a short field fails the length test. Two dice with "40640":
    // the first takes three digits, the second finds 3 + 3 > 5 and is skipped, and 5 is not 6.
    if (at + 3 > turns.size()) return;  // counted below
    int quarters[3];
    for (int& q : quarters) {
      const char c = turns[at];
      if (c < '0' || c > '9') {
        fault = "orientations: " + Shown(turns.substr(at, 1)) + " at char " +
                std::to_string(at + 1) + " is not a digit";
        return;
      }
      q = c - '0';
      ++at;
    }
    // The digits 406 become 360, 0 and 540 degrees.
    die->SetOrientation({90.0f * static_cast<float>(quarters[0]),
                         90.0f * static_cast<float>(quarters[1]),
                         90.0f * static_cast<float>(quarters[2])});
    if (die->GetUnitValue() != face)
      fault = "orientations: the die on " + Cell(p) + " would show " +
              std::to_string(die->GetUnitValue()) + ", the board says " + std::to_string(face);
  });
  if (!fault.empty()) return fail(fault);
  // Also catches surplus digits, which the walk over the dice never reads.
  if (dice == 0 ? turns != "-" : turns.size() != 3 * dice)
    return fail("orientations: expected " +
                (dice == 0 ? std::string("'-' for a board without dice")
                           : "3 digits for each of the " + std::to_string(dice) + " dice (" +
                                 std::to_string(3 * dice) + " characters)") +
                ", found " + Shown(turns));

  const std::string_view side = fields[2];
  if (side != "w" && side != "b" && side != "-")
    return fail("side: expected w, b or -, found " + Shown(side));
  const std::string_view phase = fields[3];
  if (phase == "choose") {
    state.phase_ = MatchPhase::Choosing;
  } else if (phase == "change") {
    state.phase_ = MatchPhase::TurnChange;
  } else if (phase == "over") {
    state.phase_ = MatchPhase::Over;
  } else {
    return fail("phase: expected choose, change or over, found " + Shown(phase));
  }
  const std::optional<std::uint64_t> turn = CanonicalNumber(fields[4]);
  // Bounding the number here keeps the later cast to int in range.
  if (!turn || *turn > TURN_LIMIT + 1)
    return fail("turn: expected a number 0.." + std::to_string(TURN_LIMIT + 1) + ", found " +
                Shown(fields[4]));
  const std::optional<std::uint64_t> version = CanonicalNumber(fields[5]);
  if (!version)
    return fail(
        "version: expected a number 0..18446744073709551615 without leading zeros, "
        "found " +
        Shown(fields[5]));

  state.turnCount_ = static_cast<int>(*turn);
  state.version_ = *version;
  if (side == "-") {
    // With no side moved there are two possible states: before the first turn change, or ended by
    // it. nowPlayer_ then keeps its initial -1.
    const bool opening = state.phase_ == MatchPhase::TurnChange && state.turnCount_ == 0;
    const bool endedAtOnce = state.phase_ == MatchPhase::Over && state.turnCount_ == 1;
    if (!opening && !endedAtOnce)
      return fail(
          "side '-' (no side has moved) goes only with phase change and turn 0, or with "
          "phase over and turn 1");
  } else {
    state.nowPlayer_ = side == "w" ? 0 : 1;
    state.nextPlayer_ = 1 - state.nowPlayer_;
  }
  // Has to come before the phase tests, because MatchGoesOn judges by these records.
  UpdateUnitState(board.units(), state.pudAry_);

  const int t = state.turnCount_;
  switch (state.phase_) {
    case MatchPhase::TurnChange:
      // One less than the bound above, because the turn change still due will add 1.
      if (t > TURN_LIMIT)
        return fail("turn: a turn change is due at most after turn " + std::to_string(TURN_LIMIT));
      break;
    case MatchPhase::Choosing:
      if (t < 1 || t > TURN_LIMIT)
        return fail("turn: a side chooses in turns 1.." + std::to_string(TURN_LIMIT));
      if (!MatchGoesOn(state.pudAry_, t))
        return fail(
            "phase choose: the match on this board is over (a side has no king or one die)");
      break;
    case MatchPhase::Over:
      if (t < 1) return fail("turn: a match is over at the earliest after its first turn change");
      if (MatchGoesOn(state.pudAry_, t))
        return fail("phase over: the match on this board goes on at turn " + std::to_string(t));
      break;
  }
  // If the result is moved out rather than built in place, the state's copy constructor points its
  // records at the new board.
  return out;
}

}  // namespace pk
