// The computer's stages on positions built for each of them: which die, which tile, and the
// log line of the stage that decided.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/analysis.hpp"
#include "core/board_code.hpp"
#include "core/tests/test_boards.hpp"
#include "rules/cpu_decision.hpp"

namespace pk {
namespace {

// A seed whose first draw does not turn a level 2..4 decision into a random move.
std::uint32_t SeedWithoutRandomTurn() {
  for (std::uint32_t s = 1;; ++s)
    if (Random(s).Range(0, 6) != 0) return s;
}

// What the computer chose, by cells: the board it chose on may be gone.
struct Decision {
  CpuChoice choice;
  GridPos die{-1, -1};
  bool roll = false;
  std::vector<std::string> trace;
};

Decision Decide(const Board& board, int side, int level, std::uint32_t seed) {
  PudAry pud{};
  UpdateUnitState(board.units(), pud);
  Random random(seed);
  CpuTraceLines lines;
  Decision d;
  d.choice = DecideCpuMove(board.units(), pud, side, 1 - side, level, random, lines.Trace());
  if (d.choice.die != nullptr) d.die = d.choice.die->Pos;
  d.roll = d.choice.IsRoll();
  d.trace = lines.lines;
  return d;
}

bool Has(const std::vector<std::string>& trace, const std::string& line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

// The last line that names a stage: the king's escape also writes ring tiles and comparisons.
std::string DecidingLine(const std::vector<std::string>& trace) {
  for (auto it = trace.rbegin(); it != trace.rend(); ++it)
    if (it->rfind("cpos:", 0) != 0 && *it != "true" && *it != "false") return *it;
  return "";
}

struct StageCase {
  const char* name;
  const char* code;
  char side;  // 'w' or 'b', the computer's side
  int level;
  GridPos die;
  GridPos tile;
  const char* line;  // the deciding stage's log line
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class CpuStage : public testing::TestWithParam<StageCase> {};

TEST_P(CpuStage, ChoosesTheStagesDieAndTile) {
  const StageCase& c = GetParam();
  const Decision d =
      Decide(BoardFrom(c.code), c.side == 'w' ? 0 : 1, c.level, SeedWithoutRandomTurn());
  SCOPED_TRACE(testing::PrintToString(d.trace));
  EXPECT_EQ(d.die, c.die);
  EXPECT_EQ(d.choice.tile, c.tile);
  EXPECT_EQ(DecidingLine(d.trace), c.line);
  ASSERT_FALSE(d.trace.empty());
  EXPECT_EQ(d.trace.front(), "incpu:Lv." + std::to_string(c.level));
}

// Positions read y = 4 (black's home row) down to y = 0.
const StageCase kStageCases[] = {
    // Level 0, king safe: it walks onto the first attacked tile of its reach, (2, 1), which
    // the black 2 on (3, 2) covers (as it covers (3, 0), later in the reach).
    {"WeakMoveKingWalksIntoCapture",
     "2b12/5/3b21/5/w31w12",
     'w',
     0,
     {2, 0},
     {2, 1},
     "cpu weakmove"},
    // Level 0, king attacked by the 2 on (2, 2): the only other die moves, ignoring the
    // check; its only tile is (1, 1) since the black king closes the column.
    {"WeakMoveIgnoresCheck", "5/5/2b22/b14/w21w12", 'w', 0, {0, 0}, {1, 1}, "cpu weakmove"},
    // Level 1: the random move of the only non-king die.
    {"Level1RandomMove", "5/5/2b22/b14/w21w12", 'w', 1, {0, 0}, {1, 1}, "cpu random move"},
    // A random move never walks a guard away: the 3 on (2, 1) shields the king from the 2 on
    // (2, 2), so it is rolled in place.
    {"RandomMoveRollsAGuard", "b14/5/2b22/2w32/2w12", 'w', 1, {2, 1}, {2, 1}, "cpu random move"},
    // The opponent's only king is in reach: take it.
    {"TakeTheKing", "b43b5/2b12/5/1w33/2w12", 'w', 5, {1, 1}, {2, 3}, "cpu take king"},
    // Opponent down to two dice: the first capture in the reach order ends the match; a king
    // may make it. (The stage writes no line: the last one is the take-the-king test.)
    {"FinishTheLastTwoWithAKing", "w23b1/5/5/2b32/2w12", 'w', 2, {2, 0}, {2, 1}, "cpu take king"},
    // In check from the 2 on (2, 2); the 2 on (4, 2) captures it.
    {"CheckCaptureTheChecker",
     "2b11b5/5/2b21w2/5/2w12",
     'w',
     5,
     {4, 2},
     {2, 2},
     "incheck king atkdef"},
    // The same for black: the white 2 on (2, 2) checks and the black 2 captures it.
    {"CheckCaptureTheCheckerBlack",
     "2b12/5/2w21b2/5/2w11w5",
     'b',
     5,
     {4, 2},
     {2, 2},
     "incheck king atkdef"},
    // Only the guard on (2, 0) could capture the checker on (1, 1), and a guard does not:
    // the king goes to the last usable safe tile of its reach, (1, 0).
    {"CheckGuardDoesNotCapture",
     "4b1/5/5/1b23/w11w2b31",
     'w',
     5,
     {0, 0},
     {1, 0},
     "incheck king escape"},
    // The 4 on (0, 4) checks down the column; the first tile from the checker's side that a
    // die reaches, (0, 3), is blocked.
    {"CheckBlockTheRoute",
     "b43b1/2w22/4b2/5/w14",
     'w',
     5,
     {2, 3},
     {0, 3},
     "incheck king jammerdef"},
    // The king never blocks: only it reaches a tile of the 4's route, (0, 1), so it escapes
    // to the last usable safe tile instead.
    {"CheckKingDoesNotBlock", "b43b1/5/4b2/5/w13w3", 'w', 5, {0, 0}, {1, 0}, "incheck king escape"},
    // An L-shaped checker with both routes free cannot be blocked by one die: escape.
    {"CheckLShapedTwoRoutesNoBlock",
     "4b1/4b2/5/2b32/w13w5",
     'w',
     5,
     {0, 0},
     {1, 0},
     "incheck king escape"},
    // Two checkers whose routes share (2, 1): the 3 on (4, 2) closes both.
    {"DoubleCheckSharedTile", "5/2b32/4w3/b34/b11w12", 'w', 5, {4, 2}, {2, 1}, "incheck king def"},
    // Two checkers, the first with both routes free: no block, the king escapes.
    {"DoubleCheckTwoRoutes",
     "4b1/2b32/1b33/5/2w11w2",
     'w',
     5,
     {2, 0},
     {1, 0},
     "incheck king escape"},
    // The king captures on the first usable safe tile holding an opposing die, (0, 1), in
    // preference to the later (1, 0).
    {"CheckEscapeCaptures", "4w3/5/4b1/b44/w11b22", 'w', 5, {0, 0}, {0, 1}, "incheck king escape"},
    // Checked by two black kings while black has only kings: no ring tile makes a tile
    // usable, so a die rolls; the 2 on (2, 4) could take the black king on (4, 4), so the 3
    // on (3, 0) rolls.
    {"CheckRollWhenNoEscape",
     "2w21b1/5/5/b14/w1b11w31",
     'w',
     5,
     {3, 0},
     {3, 0},
     "incheck king roll"},
    // Level 3: the 2 on (3, 2), attacked by the 3 on (4, 0), steps to its first safe tile.
    {"EscapeTheThreat", "b23b1/5/3w21/5/w13b3", 'w', 3, {3, 2}, {3, 0}, "nocheck king escape"},
    // Level 6: the guard next to the king moves off to its first safe tile.
    {"ClearTheKingsSide",
     "b43b1/5/4b2/w24/w14",
     'w',
     6,
     {0, 1},
     {0, 3},
     "nocheck king inc movable"},
    // Level 8: the 2 on (2, 2) lines up on the king behind the black 5; the first tile of the
    // king's reach outside the first black die's ring is (2, 1), a capture.
    {"StepAsideFromHiddenThreat",
     "4b1/5/2b22/2b52/w31w12",
     'w',
     8,
     {2, 0},
     {2, 1},
     "nocheck king stanbyescape"},
    // Level 5 with two kings: the last king steps onto the free route to the black king.
    {"ApproachTheOpposingKing",
     "b21b11b3/5/5/2w12/w13w3",
     'w',
     5,
     {2, 1},
     {2, 2},
     "nocheck king move near king"},
    // Level 4: capture what can be captured.
    {"CaptureADie", "2b41b1/5/2w22/5/w13b5", 'w', 4, {2, 2}, {2, 4}, "nocheck king attackunit"},
    // Level 7: the guard on (2, 0) goes to the safe (3, 1), from which it would cover (3, 3),
    // a tile of the black king's that nothing covers yet ((2, 2) would do too but is attacked).
    {"HemInTheOpposingKing",
     "b22b11/5/5/5/w11w2b31",
     'w',
     7,
     {2, 0},
     {3, 1},
     "nocheck king incnextkingmo"},
    // Level 9: two dice reach (2, 3), next to the black king: the first one goes.
    {"CrowdTheOpposingKingsTiles",
     "b31b11b2/4w2/5/2w22/w14",
     'w',
     9,
     {2, 1},
     {2, 3},
     "nocheck king attackunit"},
    // Level 9: from (0, 4) the 2 reaches (2, 4), and from there the black king.
    {"PrepareACheck", "4b1/5/w24/4b2/w13b2", 'w', 9, {0, 2}, {0, 4}, "nocheck king checkstandby"},
    // Level 4: the guard on (0, 2) gives check from the safe (3, 2).
    {"GiveCheckWithAGuard", "b43b1/5/w34/5/w13b2", 'w', 4, {0, 2}, {3, 2}, "nocheck king check"},
    // Level 5, nothing else to do: the free die rolls.
    {"RollAFreeDie", "b21b21b1/5/5/5/w13w2", 'w', 5, {4, 0}, {4, 0}, "nocheck king roll"},
};

INSTANTIATE_TEST_SUITE_P(Table, CpuStage, testing::ValuesIn(kStageCases),
                         [](const testing::TestParamInfo<StageCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- the frame of the decision ------------------------------------------------------------

TEST(CpuDecision, CaptureOfTheCheckerWritesTheWholeChainInOrder) {
  const Decision d = Decide(BoardFrom("2b11b5/5/2b21w2/5/2w12"), 0, 5, 1);
  const std::vector<std::string> expected{"incpu:Lv.5",       "cpu take king",
                                          "incheck king",     "incheck king guard",
                                          "incheck king def", "incheck king atkdef"};
  EXPECT_EQ(d.trace, expected);
}

TEST(CpuDecision, Level2OutOfCheckPlaysTheRandomMoveAfterTheOpeningStages) {
  const Decision d = Decide(BoardFrom("b21b21b1/5/5/5/w13w2"), 0, 2, SeedWithoutRandomTurn());
  const std::vector<std::string> expected{"incpu:Lv.2", "cpu take king", "nocheck king",
                                          "cpu random move"};
  EXPECT_EQ(d.trace, expected);
  EXPECT_EQ(d.die, (GridPos{4, 0}));
}

TEST(CpuDecision, Level1WritesItsOwnLineBeforeTheRandomMove) {
  const Decision d = Decide(BoardFrom("5/5/2b22/b14/w21w12"), 0, 1, 7);
  const std::vector<std::string> expected{"incpu:Lv.1", "cpu Lv.1 randommove", "cpu random move"};
  EXPECT_EQ(d.trace, expected);
}

TEST(CpuDecision, Level9WritesEveryStageLineInTableOrderBeforeTheRoll) {
  // The white 2 on (0, 0) can neither threaten nor be threatened: it rolls.
  const Decision d = Decide(BoardFrom("b21b21b1/5/5/5/w21w12"), 0, 9, 1);
  EXPECT_EQ(d.die, (GridPos{0, 0}));
  EXPECT_TRUE(d.roll);
  const std::vector<std::string> expected{
      "incpu:Lv.9",
      "cpu take king",
      "nocheck king",
      "nocheck king escape",
      "nocheck king inc movable",
      "nocheck king stanbyescape",
      "nocheck king move near king",
      "nocheck king attackunit",
      "nocheck king incnextkingmo",
      "nocheck king attackunit",
      "nocheck king checkstandby",
      "nocheck king check",
      "nocheck king roll",
  };
  EXPECT_EQ(d.trace, expected);
}

TEST(CpuDecision, LevelsTwoToFourPlayAboutOneRandomTurnInSixAndHigherLevelsNone) {
  const Board board = BoardFrom("b21b21b1/5/5/5/w13w2");
  for (int level = 2; level <= 9; ++level) {
    int random = 0;
    const int n = 3000;
    for (int s = 0; s < n; ++s) {
      const Decision d = Decide(board, 0, level, static_cast<std::uint32_t>(s));
      ASSERT_GE(d.trace.size(), 2u);
      if (d.trace[1] == "cpu random move") ++random;
    }
    if (level <= 4) {
      EXPECT_NEAR(random / static_cast<double>(n), 1.0 / 6.0, 0.025) << "level " << level;
    } else {
      EXPECT_EQ(random, 0) << "level " << level;
    }
  }
}

TEST(CpuDecision, TwoOwnKingsNeverAnswerCheckEvenWhenTheLastKingIsAttacked) {
  // White kings on (0, 0) and (2, 1); the black 5 on (4, 4) attacks (2, 1).
  const Decision d = Decide(BoardFrom("b21b11b5/5/5/2w12/w13w3"), 0, 9, 1);
  EXPECT_TRUE(Has(d.trace, "nocheck king"));
  EXPECT_FALSE(Has(d.trace, "incheck king"));
}

TEST(CpuDecision, TakingTheKingComesBeforeAnsweringCheck) {
  // The white king on (2, 0) is checked by the 2 on (2, 2), but the white 3 reaches the only
  // black king.
  const Decision d = Decide(BoardFrom("5/2b12/2b22/1w33/2w12"), 0, 9, 1);
  EXPECT_EQ(d.die, (GridPos{1, 1}));
  EXPECT_EQ(d.choice.tile, (GridPos{2, 3}));
  EXPECT_FALSE(Has(d.trace, "incheck king"));
}

TEST(CpuDecision, EscapeLogsEachRingTileAndItsComparison) {
  const Decision d = Decide(BoardFrom("4w3/5/4b1/b44/w11b22"), 0, 5, 1);
  // The first black die in scan order is the 4 on (0, 1); its first ring tile is (4, 1),
  // which differs from the first safe tile (0, 1): the king captures at once.
  ASSERT_GE(d.trace.size(), 3u);
  EXPECT_EQ(d.trace[d.trace.size() - 3], "incheck king escape");
  EXPECT_EQ(d.trace[d.trace.size() - 2], "cpos:4-1");
  EXPECT_EQ(d.trace.back(), "false");
}

TEST(CpuDecision, SilentTraceChoosesTheSame) {
  // The escape skips ring tiles that can no longer change its verdict when nobody listens.
  for (const StageCase& c : kStageCases) {
    const Board board = BoardFrom(c.code);
    PudAry pud{};
    UpdateUnitState(board.units(), pud);
    const int side = c.side == 'w' ? 0 : 1;
    Random a(3), b(3);
    CpuTraceLines lines;
    const CpuChoice loud =
        DecideCpuMove(board.units(), pud, side, 1 - side, c.level, a, lines.Trace());
    const CpuChoice quiet = DecideCpuMove(board.units(), pud, side, 1 - side, c.level, b);
    EXPECT_EQ(loud.die, quiet.die) << c.name;
    EXPECT_EQ(loud.tile, quiet.tile) << c.name;
    EXPECT_EQ(a, b) << c.name;
  }
}

}  // namespace
}  // namespace pk
