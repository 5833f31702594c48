// Whatever the position and the level, the computer answers with a choice the rules accept.

#include <gtest/gtest.h>

#include "core/analysis.hpp"
#include "rules/cpu_decision.hpp"
#include "rules/headless_match.hpp"
#include "rules/match_state.hpp"

namespace pk {
namespace {

// SelfPlayPositions supplies 10000 mid-match boards, and each is put to levels 0 to 9, which makes
// 100000 decisions. Every answer goes back to the match through Check, so the chooser is held to
// the same rules that judge a played step.
TEST(CpuProperty, EveryLevelAnswersWithAChoiceTheRulesAccept) {
  const std::vector<SelfPlayPosition> positions = SelfPlayPositions(10000, 2024);
  ASSERT_EQ(positions.size(), 10000u);
  int rolls = 0, moves = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const SelfPlayPosition& p = positions[i];
    // TurnChange adds one to the counter, so the match is built one turn short: a position from
    // turn 12 starts at 11 and is back at 12 when a side chooses. The change is also needed
    // because Check refuses choices outside a side's turn.
    MatchState match(p.board, p.sideToMove, p.turn - 1);
    ASSERT_TRUE(match.TurnChange());
    for (int lv = 0; lv <= 9; ++lv) {
      // Each pair of position and level gets its own seed: position 3 at level 7 draws from seed
      // 37.
      Random random(static_cast<std::uint32_t>(i * 10 + lv));
      const CpuChoice c = DecideCpuMove(match, lv, random);
      SCOPED_TRACE(p.board.Code() + (p.sideToMove == 0 ? " w " : " b ") + std::to_string(lv));
      ASSERT_NE(c.die, nullptr);
      // The pointer itself is compared, so the chosen die must be the one standing on this match's
      // grid, not an equal die elsewhere.
      ASSERT_EQ(match.units()[c.die->Pos.x][c.die->Pos.y], c.die);
      const StepRefusal refusal = match.Check({c.die->Pos, c.tile});
      ASSERT_EQ(refusal, StepRefusal::None)
          << RefusalText(refusal) << ": (" << c.die->Pos.x << ", " << c.die->Pos.y << ") to ("
          << c.tile.x << ", " << c.tile.y << ")";
      ++(c.IsRoll() ? rolls : moves);
    }
  }
  // Both kinds of answer occur.
  EXPECT_GT(rolls, 0);
  EXPECT_GT(moves, 0);
}

TEST(CpuProperty, ListeningToTheTraceNeverChangesTheAnswerOrTheDraws) {
  const std::vector<SelfPlayPosition> positions = SelfPlayPositions(2000, 77);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const SelfPlayPosition& p = positions[i];
    PudAry pud{};
    UpdateUnitState(p.board.units(), pud);
    for (int lv = 0; lv <= 9; ++lv) {
      // Both generators start from the same seed and both calls read the same units and records,
      // so the trace argument is the only difference between them.
      Random loudDraws(static_cast<std::uint32_t>(i)), quietDraws(static_cast<std::uint32_t>(i));
      CpuTraceLines lines;
      const CpuChoice loud = DecideCpuMove(p.board.units(), pud, p.sideToMove, 1 - p.sideToMove, lv,
                                           loudDraws, lines.Trace());
      const CpuChoice quiet =
          DecideCpuMove(p.board.units(), pud, p.sideToMove, 1 - p.sideToMove, lv, quietDraws);
      ASSERT_EQ(loud.die, quiet.die) << p.board.Code() << " level " << lv;
      ASSERT_EQ(loud.tile, quiet.tile) << p.board.Code() << " level " << lv;
      // Equal generators afterwards show that listening costs no extra draw, which an equal answer
      // alone would not reveal.
      ASSERT_EQ(loudDraws, quietDraws);
      ASSERT_FALSE(lines.lines.empty());
      ASSERT_EQ(lines.lines.front(), "incpu:Lv." + std::to_string(lv));
    }
  }
}

}  // namespace
}  // namespace pk
