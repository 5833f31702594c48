// The match state: the opening, what may be played, a step as data, the turn change, the end,
// copies, and the text form a store keeps.

#include "rules/match_state.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/face.hpp"
#include "core/match_rules.hpp"
#include "core/tests/test_boards.hpp"
#include "rules/headless_match.hpp"

namespace pk {
namespace {

// White to move at turn turnsPlayed + 1 on the board of `code`.
MatchState WhiteToMove(const char* code, int turnsPlayed = 0) {
  // The match starts before its turn change, with white due to move. The check below is an EXPECT
  // because the ASSERT forms return without a value and so do not compile in a function that
  // returns one.
  MatchState m(BoardFrom(code), 0, turnsPlayed);
  EXPECT_TRUE(m.TurnChange()) << code;
  return m;
}

// Before the first turn change nobody is to move, which nowPlayer reports as -1, and both the turn
// and the version are 0. The first change hands the move to white and opens turn 1.
TEST(MatchState, OpensWithThePlacingRollsAndWhiteMovesFirst) {
  Random expected(42), random(42);
  const Board opening = Board::Initial(expected);
  MatchState m = MatchState::Opening(random);
  EXPECT_EQ(random, expected);  // the opening's draws and no others
  EXPECT_EQ(m.board().Code(), opening.Code());
  EXPECT_EQ(m.phase(), MatchPhase::TurnChange);
  EXPECT_EQ(m.nowPlayer(), -1);
  EXPECT_EQ(m.turnCount(), 0);
  EXPECT_EQ(m.version(), 0u);

  ASSERT_TRUE(m.TurnChange());
  EXPECT_EQ(m.phase(), MatchPhase::Choosing);
  EXPECT_EQ(m.turnCount(), 1);
  EXPECT_EQ(m.nowPlayer(), 0);
  EXPECT_EQ(m.nextPlayer(), 1);
  EXPECT_EQ(m.pudAry()[0].playerUnitsCount, 5);
  EXPECT_EQ(m.pudAry()[1].playerKingCount, 1);
  EXPECT_EQ(m.version(), 1u);
  // No side has chosen: the turn stays where it is.
  EXPECT_TRUE(m.TurnChange());
  EXPECT_EQ(m.nowPlayer(), 0);
  EXPECT_EQ(m.version(), 1u);
}

// White: its only king on (2, 0) and a 3 on (0, 0); black: king (2, 4) and a 2 on (4, 4).
constexpr const char* kSmall = "2b11b2/5/5/5/w31w12";

// A refusal must leave no mark. The state is compared through its text form, and the generator
// with a copy taken before the call, so neither a changed field nor a stray draw goes unnoticed.
TEST(MatchState, RefusedChoicesSayWhyAndChangeNothing) {
  struct Case {
    const char* what;
    MatchChoice choice;
    StepRefusal refusal;
  };
  // A die travels as many cells as it shows. The target (-3, 0) is three cells from the 3 on (0,
  // 0), so the distance is right and only the edge of the board can refuse it.
  const Case cases[] = {
      {"the only king rolls", {{2, 0}, {2, 0}}, StepRefusal::OnlyKing},
      {"a 3 two steps on", {{0, 0}, {0, 2}}, StepRefusal::Unreachable},
      {"black's die", {{4, 4}, {4, 2}}, StepRefusal::NotSideToMove},
      {"an empty cell", {{1, 1}, {1, 2}}, StepRefusal::NoDie},
      {"off the board", {{0, 0}, {-3, 0}}, StepRefusal::OffBoard},
      {"from off the board", {{5, 0}, {5, 0}}, StepRefusal::OffBoard},
  };
  MatchState m = WhiteToMove(kSmall);
  const std::string before = FormatMatchState(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Random random(3);
    const Random untouched = random;
    const StepResult r = m.Apply(c.choice, random);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.refusal, c.refusal);
    // Check must give the reason Apply gives, since a caller may ask first and play later.
    EXPECT_EQ(m.Check(c.choice), c.refusal);
    EXPECT_EQ(random, untouched);
    EXPECT_EQ(FormatMatchState(m), before);
  }
  // Three dice, three answers: white's only king may not roll, its 3 may, and the die on (4, 4)
  // belongs to black.
  EXPECT_FALSE(m.MayRoll({2, 0}));
  EXPECT_TRUE(m.MayRoll({0, 0}));
  EXPECT_FALSE(m.MayRoll({4, 4}));
  EXPECT_STREQ(RefusalText(StepRefusal::OnlyKing), "the side's only king may not roll");

  // A roll's outcome from elsewhere must be one the text form can carry.
  EXPECT_EQ(m.Apply({{0, 0}, {0, 0}}, Euler{45, 0, 0}).refusal, StepRefusal::BadOutcome);
  EXPECT_EQ(m.Apply({{0, 0}, {0, 0}}, Euler{900, 0, 0}).refusal, StepRefusal::BadOutcome);
  EXPECT_EQ(FormatMatchState(m), before);

  // Outside a side's turn nothing is played.
  MatchState opening(BoardFrom(kSmall));
  // A match built from a board waits for its first turn change, so even a step that would be legal
  // in white's turn is refused.
  EXPECT_EQ(opening.Check({{0, 0}, {0, 3}}), StepRefusal::NotChoosing);
  ASSERT_TRUE(m.Apply({{0, 0}, {0, 3}}, Euler{}));
  // The step just applied ended white's choosing. A second step by the same side is refused until
  // TurnChange has run.
  EXPECT_EQ(m.Check({{2, 0}, {2, 1}}), StepRefusal::NotChoosing);
}

TEST(MatchState, TwoKingsMayEachRoll) {
  // A die showing 1 is a king, and white has two of them, on (0, 0) and (1, 0). Either may roll,
  // because the other one remains.
  MatchState m = WhiteToMove("b5b4b1b3b2/5/5/5/w1w1w4w3w2");
  EXPECT_TRUE(m.MayRoll({0, 0}));
  EXPECT_TRUE(m.MayRoll({1, 0}));
}

TEST(MatchState, AMoveIsAStepAClientCanAnimate) {
  struct Case {
    const char* what;
    const char* code;
    MatchChoice choice;
    // The path as a number: 0 for a straight move, 1 for a turn that goes along x first, 2 for one
    // that goes along y first.
    int xyAction;
    bool capture;
    const char* after;
  };
  // The 4 reaches black's king in four steps and shows 4 again after a full turn. The 3 going from
  // (0, 0) to (2, 1) passes (0, 1) and (1, 1) when it goes y first. In the last case white's 2
  // stands on (0, 1), so the path over (1, 0) and (2, 0) is taken.
  const Case cases[] = {
      {"straight up the middle, taking the king",
       "b5b4b1b3b2/5/5/5/w5w1w4w3w2",
       {{2, 0}, {2, 4}},
       0,
       true,
       "b5b4w4b3b2/5/5/5/w5w11w3w2"},
      {"a turn with both paths open goes y first",
       "b5b4b1b3b2/5/5/5/w32w1w2",
       {{0, 0}, {2, 1}},
       2,
       false,
       "b5b4b1b3b2/5/5/2w32/3w1w2"},
      {"a turn with only the x-first path open",
       "b5b4b1b3b2/5/5/w24/w32w1w2",
       {{0, 0}, {2, 1}},
       1,
       false,
       "b5b4b1b3b2/5/5/w21w32/3w1w2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchState m = WhiteToMove(c.code);
    // The orientation handed in is for rolls and does not decide how a moved die lands: the 4
    // above ends showing 4, although all angles at zero would show 5.
    const StepResult r = m.Apply(c.choice, Euler{});
    ASSERT_TRUE(r);
    const MatchStep& s = *r.step;
    EXPECT_EQ(s.side, 0);
    EXPECT_EQ(s.from, c.choice.from);
    EXPECT_EQ(s.to, c.choice.to);
    EXPECT_FALSE(s.roll);
    EXPECT_EQ(s.xyAction, c.xyAction);
    EXPECT_EQ(s.capture, c.capture);
    // The captured value is the face of the die that was taken. The one capture in the table takes
    // a king, hence 1, and a step without a capture reports 0.
    EXPECT_EQ(s.capturedValue, c.capture ? 1 : 0);
    const PlainUnit* die = m.board().At(c.choice.to);
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(s.value, die->GetUnitValue());
    EXPECT_EQ(s.orientation, die->Orientation());
    // The turn change in WhiteToMove made version 1 and this step makes 2. The step carries the
    // version of the state it leads to.
    EXPECT_EQ(s.version, 2u);
    EXPECT_EQ(m.version(), 2u);
    EXPECT_EQ(m.board().Code(), c.after);
    EXPECT_EQ(m.phase(), MatchPhase::TurnChange);
    // The records stay those of the turn change until the next one.
    EXPECT_EQ(m.pudAry()[1].playerUnitsCount, 5);
  }
}

TEST(MatchState, ARollTakesItsOutcomeFromTheCallersSource) {
  MatchState m = WhiteToMove(kSmall);
  Random random(9);
  // The copy must be taken before the roll. RollTarget then advances it by the draws of one roll,
  // which gives both the expected face and the expected generator.
  Random copy = random;
  const Euler expected = RollTarget(copy);
  const StepResult r = m.Apply({{0, 0}, {0, 0}}, random);
  ASSERT_TRUE(r);
  EXPECT_EQ(random, copy);  // one roll's draws
  EXPECT_TRUE(r.step->roll);
  EXPECT_EQ(r.step->orientation, expected);
  EXPECT_EQ(r.step->value, FaceValue(expected));
  EXPECT_EQ(m.board().At({0, 0})->Orientation(), expected);

  // Decided elsewhere: both screens show the server's face.
  MatchState other = WhiteToMove(kSmall);
  // This overload takes the finished orientation in place of a generator, so nothing is drawn and
  // the die shows exactly what the caller decided.
  ASSERT_TRUE(other.Apply({{0, 0}, {0, 0}}, Euler{630, 0, 540}));
  EXPECT_EQ(other.board().At({0, 0})->GetUnitValue(), 1);
}

TEST(MatchState, TurnChangePassesTheMoveAndEndsTheMatch) {
  // The white 2 on (2, 2) takes the only black king on (2, 4) at turn 5.
  MatchState m = WhiteToMove("2b11b2/5/2w22/5/2w12", 4);
  EXPECT_EQ(m.turnCount(), 5);
  ASSERT_TRUE(m.Apply({{2, 2}, {2, 4}}, Euler{}));
  // The king is already gone, but the end is only established by the next turn change, so until
  // then there is no winner.
  EXPECT_EQ(m.Winner(), -1);
  EXPECT_FALSE(m.TurnChange());
  EXPECT_TRUE(m.over());
  // The counter moves on even though nobody plays turn 6.
  EXPECT_EQ(m.turnCount(), 6);
  EXPECT_EQ(m.nowPlayer(), 0);  // the side that made the last move
  EXPECT_EQ(m.Winner(), 0);
  // A finished match gives its own reason, MatchOver, and not the NotChoosing used between turns.
  EXPECT_EQ(m.Check({{2, 4}, {2, 2}}), StepRefusal::MatchOver);
  const std::uint64_t version = m.version();
  // Once the match is over, further turn changes answer false and leave the version alone.
  EXPECT_FALSE(m.TurnChange());
  EXPECT_EQ(m.version(), version);

  // A move that does not end it hands the turn over.
  MatchState n = WhiteToMove(kSmall);
  ASSERT_TRUE(n.Apply({{0, 0}, {0, 3}}, Euler{}));
  ASSERT_TRUE(n.TurnChange());
  EXPECT_EQ(n.nowPlayer(), 1);
  EXPECT_EQ(n.nextPlayer(), 0);
  EXPECT_EQ(n.turnCount(), 2);
}

// With TURN_LIMIT turns already played, the first change ends the match. Each board has one king a
// side, so only the number of dice can decide.
TEST(MatchState, AtTheTurnLimitTheDiceDecideAndATieGoesToBlack) {
  struct Case {
    const char* code;
    int winner;
  };
  const Case cases[] = {
      {"2b11b2/5/5/5/w31w12", 1},    // two each: black
      {"2b11b2/5/5/5/w3w2w12", 0},   // three against two: white
      {"b2b21b11/5/5/5/w31w12", 1},  // two against three: black
  };
  for (const Case& c : cases) {
    // Side 0 is given as the one to move, but no turn opens: the counter goes one past the limit
    // and the phase becomes over.
    MatchState m(BoardFrom(c.code), 0, TURN_LIMIT);
    EXPECT_FALSE(m.TurnChange()) << c.code;
    EXPECT_EQ(m.turnCount(), TURN_LIMIT + 1);
    EXPECT_EQ(m.Winner(), c.winner) << c.code;
  }
}

// A copy is a match of its own, also with a captured die that the records still name.
TEST(MatchState, CopiesAreIndependent) {
  // White's 4 takes black's king just before the copy is made. The records still name that king
  // although it stands on no grid, so copying the grid alone would leave the copy pointing at a
  // die of the original.
  MatchState m = WhiteToMove("b5b4b1b3b2/5/5/5/w5w1w4w3w2");
  ASSERT_TRUE(m.Apply({{2, 0}, {2, 4}}, Euler{}));  // takes black's king
  const MatchState copy = m;
  // The copy's records name the copy's dice: those on its grid, and the king just taken.
  for (int side = 0; side < PLAYER_MAX; ++side)
    for (const UnitList* list :
         {&copy.pudAry()[side].playerUnits, &copy.pudAry()[side].playerKings})
      for (const Unit* u : *list) {
        EXPECT_NE(u, m.board().At(u->Pos));
        // Two dice have the position (2, 4): the white 4 that landed there and the king it took.
        // The grid can only return one of them, so identity is not compared for that cell.
        if (!(u->Pos == GridPos{2, 4})) {
          EXPECT_EQ(u, copy.board().At(u->Pos));
        }
      }
  const std::string text = FormatMatchState(copy);
  // Advancing the original must not reach the copy, and the copy, advanced in its turn, must
  // arrive at the same end with white as the winner.
  EXPECT_FALSE(m.TurnChange());
  EXPECT_EQ(FormatMatchState(copy), text);
  MatchState again = copy;
  EXPECT_FALSE(again.TurnChange());
  EXPECT_EQ(FormatMatchState(again), FormatMatchState(m));
  EXPECT_EQ(again.Winner(), 0);
}

// Every state met in self-play, in every phase, reads back as itself.
TEST(MatchState, TextFormReadsBackEveryStateOfSelfPlay) {
  int states = 0;
  // The state is written, parsed and written again, and both texts must agree. Values that the
  // text does not spell out, such as the next player and the winner, are compared separately. A
  // failed ASSERT leaves only this lambda, not the whole test.
  const auto roundTrip = [&states](const MatchState& m) {
    const std::string text = FormatMatchState(m);
    const MatchStateParse p = ParseMatchState(text);
    ASSERT_TRUE(p.state.has_value()) << text << ": " << p.error;
    EXPECT_EQ(FormatMatchState(*p.state), text);
    EXPECT_EQ(p.state->phase(), m.phase()) << text;
    EXPECT_EQ(p.state->nextPlayer(), m.nextPlayer()) << text;
    EXPECT_EQ(p.state->Winner(), m.Winner()) << text;
    // The text holds no records, and after a step the live ones still describe the board before
    // it. They can only be expected to match a parsed state while a side is choosing.
    if (m.phase() == MatchPhase::Choosing)
      for (int side = 0; side < PLAYER_MAX; ++side) {
        EXPECT_EQ(p.state->pudAry()[side].playerUnitsMovable, m.pudAry()[side].playerUnitsMovable);
        EXPECT_EQ(p.state->pudAry()[side].playerKingCount, m.pudAry()[side].playerKingCount);
      }
    ++states;
  };
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    HeadlessMatch h(seed);
    // The four calls catch the phases in turn: the opening before any change, a side choosing, the
    // state after its step, and the finished match once the loop ends.
    roundTrip(h.state());
    while (h.TurnChange()) {
      roundTrip(h.state());
      ASSERT_TRUE(h.PlayCpuTurn(static_cast<int>(seed % 10)));
      roundTrip(h.state());
    }
    roundTrip(h.state());
  }
  // Guards against a loop that hardly runs: the 40 matches must together give more than 400
  // states.
  EXPECT_GT(states, 40 * 10);
  // The six fields are board, orientations, side, phase, turn and version. A dash stands for no
  // dice in the second and for no side having moved in the third.
  EXPECT_EQ(FormatMatchState(MatchState()), "5/5/5/5/5 - - change 0 0");
  // A position beaten before anybody moved ends at once, and has no winner.
  MatchState beaten(BoardFrom("5/5/5/5/w1w23"));
  EXPECT_FALSE(beaten.TurnChange());
  EXPECT_EQ(beaten.Winner(), -1);
  roundTrip(beaten);
  // Three digits for each die, in the order of the board text: 300 for black's king, 200 for its
  // 2, 201 for white's 3 and 300 for white's king.
  EXPECT_EQ(FormatMatchState(WhiteToMove(kSmall)), "2b11b2/5/5/5/w31w12 300200201300 w choose 1 1");
}

TEST(MatchState, TextFormIsReadStrictly) {
  struct Case {
    std::string text;
    const char* error;  // the start of the message
  };
  // This text is 45 characters long, which explains the positions in the messages: a trailing
  // space is character 46, so the empty field after it starts at 47.
  const std::string ok = "2b11b2/5/5/5/w31w12 300200201300 w choose 1 1";
  // Besides malformed fields, the table has fields that contradict each other: orientation 000 on
  // (2, 0) would show 5 where the board says 1, a match cannot be over in turn 7 while both kings
  // stand, and nobody can choose once black has no king.
  const Case cases[] = {
      {"", "empty field at char 1"},
      {std::string(300, 'w'), "longer than 256 characters"},
      {" " + ok, "empty field at char 1"},
      {ok + " ", "empty field at char 47"},
      {"2b11b2/5/5/5/w31w12  300200201300 w choose 1 1", "empty field at char 21"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 1", "expected 6 fields"},
      {ok + " 7", "more than 6 fields"},
      {"2b11b2/5/5/5/w31w1 300200201300 w choose 1 1", "board: row 5 (y=0) has 3 cells"},
      {"2b11b2/5/5/5/w31w02 300200201450 w choose 1 1", "board: the die on (2, 0) shows 0"},
      {"2b11b2/5/5/5/w31w12 30020020130 w choose 1 1", "orientations: expected 3 digits for each"},
      {"2b11b2/5/5/5/w31w12 3002002013000 w choose 1 1", "orientations: expected 3 digits"},
      {"2b11b2/5/5/5/w31w12 3002x0201300 w choose 1 1", "orientations: 'x' at char 5"},
      {"2b11b2/5/5/5/w31w12 300200201000 w choose 1 1",
       "orientations: the die on (2, 0) would show 5, the board says 1"},
      {"5/5/5/5/5 000 - change 0 0", "orientations: expected '-' for a board without dice"},
      {"2b11b2/5/5/5/w31w12 300200201300 x choose 1 1", "side: expected w, b or -, found 'x'"},
      {"2b11b2/5/5/5/w31w12 300200201300 \n choose 1 1", "side: expected w, b or -, found '\\x0a'"},
      {"2b11b2/5/5/5/w31w12 300200201300 - choose 1 1", "side '-' (no side has moved)"},
      {"5/5/5/5/5 - - over 2 2", "side '-' (no side has moved)"},
      {"2b11b2/5/5/5/w31w12 300200201300 w play 1 1", "phase: expected choose, change or over"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 01 1", "turn: expected a number 0..31"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 32 1", "turn: expected a number 0..31"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 31 1", "turn: a side chooses in turns 1..30"},
      {"2b11b2/5/5/5/w31w12 300200201300 w change 31 1", "turn: a turn change is due at most"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 1 01", "version: expected a number"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 1 -1", "version: expected a number"},
      {"2b11b2/5/5/5/w31w12 300200201300 w choose 1 18446744073709551616",
       "version: expected a number"},
      {"2b11b2/5/5/5/w31w12 300200201300 w over 7 1",
       "phase over: the match on this board goes on"},
      {"2b11b2/5/5/5/w31w12 300200201300 w over 0 1", "turn: a match is over at the earliest"},
      {"2b21b2/5/5/5/w31w12 200200201300 w choose 3 1",
       "phase choose: the match on this board is over"},
  };
  ASSERT_TRUE(ParseMatchState(ok).state.has_value()) << ParseMatchState(ok).error;
  // This version is the largest number 64 bits can hold and must be accepted. The table has the
  // number one higher, which must be refused and not wrap round to 0.
  EXPECT_TRUE(
      ParseMatchState("2b11b2/5/5/5/w31w12 300200201300 w choose 1 18446744073709551615").state);
  for (const Case& c : cases) {
    const MatchStateParse p = ParseMatchState(c.text);
    EXPECT_FALSE(p.state.has_value()) << c.text;
    // Searching backwards from index 0 can only match at the very start, so this tests for a
    // prefix and the rest of the message stays free.
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << c.text << "\n  said: " << p.error;
  }
}

}  // namespace
}  // namespace pk
