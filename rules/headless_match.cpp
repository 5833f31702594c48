/*
 * Plays a match of the computer against itself and reports how it ended, or samples positions from
 * many such matches. Each turn runs TurnChange and then PlayCpuTurn, because the state accepts a
 * choice only after its turn change. One generator per match serves the opening, the decisions and
 * the rolls, so a seed fixes the whole match.
 */
#include "rules/headless_match.hpp"

#include "core/match_rules.hpp"

namespace pk {
namespace {

// The match scene asks again every frame; a healthy chain never needs more than one answer.
constexpr int kMaxRefusals = 1000;

}  // namespace

HeadlessMatch::HeadlessMatch(std::uint32_t seed)
    : random_(seed), state_(MatchState::Opening(random_)) {}

HeadlessMatch::HeadlessMatch(const Board& board, int sideToMove, int turnsPlayed,
                             std::uint32_t seed)
    : random_(seed), state_(board, sideToMove, turnsPlayed) {}

// A retry can differ from the refused attempt because deciding may draw from random_. Without a
// TurnChange first, every attempt is refused and the match stalls.
std::optional<MatchStep> HeadlessMatch::PlayCpuTurn(int cpuLv, CpuTrace trace) {
  for (int attempt = 0; attempt < kMaxRefusals && !stalled_; ++attempt) {
    const CpuChoice choice = DecideCpuMove(state_, cpuLv, random_, trace);
    if (choice.die == nullptr) continue;
    if (const StepResult r = state_.Apply({choice.die->Pos, choice.tile}, random_)) return r.step;
  }
  stalled_ = true;
  return std::nullopt;
}

MatchOutcome HeadlessMatch::Run(std::array<int, PLAYER_MAX> levels) {
  while (TurnChange()) PlayCpuTurn(levels[nowPlayer()]);
  return Outcome();
}

MatchOutcome HeadlessMatch::Outcome() const {
  MatchOutcome o;
  o.winner = Winner();
  // The last turn change counted a turn nobody played: a count of 31 means 30 turns.
  o.turns = turnCount() - 1;
  o.byTurnLimit = state_.over() && !stalled_ && turnCount() > TURN_LIMIT;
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
  // Ends only when count positions are given or visit returns false, so minTurn must be a turn
  // that matches reach.
  for (std::uint32_t game = 0; given < count; ++game) {
    const std::array<int, PLAYER_MAX> levels{levelDraw.Range(0, 10), levelDraw.Range(0, 10)};
    // Seed 1 starts its games at 7919 and seed 2 at 15838, so the two share no match seed before
    // game 7919.
    HeadlessMatch m(seed * 7919u + game);
    while (given < count && m.TurnChange()) {
      if (m.turnCount() >= minTurn) {
        SelfPlayPosition p;
        p.board = m.board();
        p.sideToMove = m.nowPlayer();
        p.turn = m.turnCount();
        p.levels[0] = levels[0];
        p.levels[1] = levels[1];
        ++given;
        if (!visit(p)) return;
      }
      m.PlayCpuTurn(levels[m.nowPlayer()]);
    }
  }
}

}  // namespace pk
