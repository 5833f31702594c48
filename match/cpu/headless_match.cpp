/*
 * Plays whole matches of the computer against itself, and samples positions from them. Each turn
 * has two halves: TurnChange counts it, refreshes the records and passes the move, then
 * PlayCpuTurn picks a choice from those records and Play carries it out on the board. Opening,
 * decisions and rolls share one generator, so an extra draw anywhere changes the rest of the
 * match.
 */
#include "match/cpu/headless_match.hpp"

#include "core/face.hpp"
#include "core/match_rules.hpp"
#include "core/movement.hpp"

namespace pk {
namespace {

// The match scene asks again every frame; a healthy chain never needs more than one answer.
constexpr int kMaxRefusals = 1000;

}  // namespace

HeadlessMatch::HeadlessMatch(std::uint32_t seed) : random_(seed), board_(Board::Initial(random_)) {}

// The sides are stored swapped because the first TurnChange passes the move: for sideToMove 0,
// nowPlayer_ starts at 1 and wraps to 0.
HeadlessMatch::HeadlessMatch(const Board& board, int sideToMove, int turnsPlayed,
                             std::uint32_t seed)
    : random_(seed),
      board_(board),
      nowPlayer_(sideToMove == 0 ? 1 : 0),
      nextPlayer_(sideToMove == 0 ? 0 : 1),
      turnCount_(turnsPlayed) {}

bool HeadlessMatch::TurnChange() {
  if (over_) return false;
  ++turnCount_;
  // The records must be rebuilt before the end test, and Play relies on them too: its king count
  // dates from here.
  UpdateUnitState(board_.units(), pudAry_);
  if (!MatchGoesOn(pudAry_, turnCount_)) {
    over_ = true;
    return false;
  }
  nowPlayer_ = nowPlayer_ + 1 >= PLAYER_MAX ? 0 : nowPlayer_ + 1;
  nextPlayer_ = nowPlayer_ == 1 ? 0 : 1;
  return true;
}

bool HeadlessMatch::Play(CpuChoice choice) {
  if (over_ || choice.die == nullptr || !OnBoard(choice.tile)) return false;
  // The choice must point at the very die standing on this board; one taken from a copy is
  // refused.
  PlainUnit* die = board_.At(choice.die->Pos);
  if (die != choice.die || die->Type != nowPlayer_) return false;
  if (choice.tile == die->Pos) {
    // The side's only king may not be rolled.
    if (pudAry_[nowPlayer_].playerKingCount == 1 && die->GetUnitValue() == 1) return false;
    die->SetOrientation(RollTarget(random_));
    return true;
  }
  if (!getMovableTiles(board_.units(), *die).contains(choice.tile)) return false;
  board_.Move(die->Pos, choice.tile);
  return true;
}

CpuChoice HeadlessMatch::PlayCpuTurn(int cpuLv, CpuTrace trace) {
  for (int attempt = 0; attempt < kMaxRefusals; ++attempt) {
    const CpuChoice choice =
        DecideCpuMove(board_.units(), pudAry_, nowPlayer_, nextPlayer_, cpuLv, random_, trace);
    if (Play(choice)) return choice;
  }
  stalled_ = true;
  // Ending the match here makes the next TurnChange return false, which stops Run.
  over_ = true;
  return {};
}

MatchOutcome HeadlessMatch::Run(std::array<int, PLAYER_MAX> levels) {
  while (TurnChange()) PlayCpuTurn(levels[nowPlayer_]);
  return Outcome();
}

int HeadlessMatch::Winner() const {
  if (!over_ || stalled_) return -1;
  // Seen from white; the decision names the same side from either point of view.
  return MatchWinner(turnCount_, nowPlayer_, 0, pudAry_[0].playerUnitsCount,
                     pudAry_[1].playerUnitsCount);
}

MatchOutcome HeadlessMatch::Outcome() const {
  MatchOutcome o;
  o.winner = Winner();
  // The last counted turn was never played: a match ended after 30 turns has turnCount_ 31.
  o.turns = turnCount_ - 1;
  o.byTurnLimit = over_ && !stalled_ && turnCount_ > TURN_LIMIT;
  o.stalled = stalled_;
  return o;
}

std::vector<SelfPlayPosition> SelfPlayPositions(std::size_t count, std::uint32_t seed,
                                                int minTurn) {
  std::vector<SelfPlayPosition> out;
  out.reserve(count);
  ForEachSelfPlayPosition(count, seed, minTurn, [&out](const SelfPlayPosition& p) {
    out.push_back(p);
    return true;
  });
  return out;
}

void ForEachSelfPlayPosition(std::size_t count, std::uint32_t seed, int minTurn,
                             const std::function<bool(const SelfPlayPosition&)>& visit) {
  std::size_t given = 0;
  Random levelDraw(seed);
  for (std::uint32_t game = 0; given < count; ++game) {
    const std::array<int, PLAYER_MAX> levels{levelDraw.Range(0, 10), levelDraw.Range(0, 10)};
    // Each match gets its own seed, so with seed 2 the matches use 15838, 15839 and so on.
    HeadlessMatch m(seed * 7919u + game);
    while (given < count && m.TurnChange()) {
      if (m.turnCount() >= minTurn) {
        SelfPlayPosition p;
        p.board = m.board();
        p.sideToMove = m.nowPlayer();
        p.turn = m.turnCount();
        p.levels[0] = levels[0];
        p.levels[1] = levels[1];
        // Counted and handed over before the turn is played, so the visitor sees the position the
        // side to move faces.
        ++given;
        if (!visit(p)) return;
      }
      m.PlayCpuTurn(levels[m.nowPlayer()]);
    }
  }
}

}  // namespace pk
