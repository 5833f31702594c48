/*
 * Checks board codes in both directions, then how Board copies, places and captures its dice. A
 * code lists the rows from y=4 down to y=0, split by '/'; a digit is a run of empty cells and a
 * die is 'w' (side 0) or 'b' (side 1) followed by its face. So "2b12" is two empty cells, a black
 * one and two more empty cells. Many tests compare whole codes, which covers all 25 cells at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/board_code.hpp"
#include "core/movement.hpp"
#include "core/tests/test_boards.hpp"

namespace pk {
namespace {

TEST(BoardCode, ReadsAndWritesTheOpening) {
  const Board board = BoardFrom("b5b4b1b3b2/5/5/5/w5w4w1w3w2");
  for (int x = 0; x < TILE_X; ++x) {
    ASSERT_NE(board.At({x, 0}), nullptr);
    EXPECT_EQ(board.At({x, 0})->Type, 0);
    EXPECT_EQ(board.At({x, 4})->Type, 1);
    for (int y = 1; y < 4; ++y) EXPECT_EQ(board.At({x, y}), nullptr);
  }
  EXPECT_EQ(board.At({1, 0})->GetUnitValue(), 4);
  EXPECT_EQ(board.At({3, 4})->GetUnitValue(), 3);
  EXPECT_EQ(board.Code(), "b5b4b1b3b2/5/5/5/w5w4w1w3w2");
}

// The codes in the loop are already in the form the writer produces, with each empty run as a
// single digit, so they must come back unchanged. Face 0 is legal in a code, as "w0" shows.
TEST(BoardCode, RoundTripsAndMergesEmptyRuns) {
  for (const char* code : {"5/5/5/5/5", "w0b6w1b2w3/5/2b12/1w13/4b4", "b14/5/5/5/4w1"})
    EXPECT_EQ(FormatBoardCode(BoardFrom(code).units()), code);
  // Runs that follow each other read as one.
  EXPECT_EQ(BoardFrom("23/5/11111/5/41").Code(), "5/5/5/5/5");
}

// A die stores its own Pos besides its place in the grid, and the two must agree. The count of 8
// (five in the top row, then one in each of three rows) shows that no die was skipped.
TEST(BoardCode, EveryDieStandsOnTheCellThatHoldsIt) {
  const Board board = BoardFrom("w0b6w1b2w3/5/2b12/1w13/4b4");
  int dice = 0;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      if (const Unit* u = board.units()[x][y]) {
        ++dice;
        EXPECT_EQ(u->Pos, (GridPos{x, y}));
      }
  EXPECT_EQ(dice, 8);
}

struct BadCode {
  const char* code;
  const char* message;  // a part of the error that names the fault and where it is
};

// Rows, columns and chars in the messages count from 1, while x and y count from 0 and y runs
// upwards, so y = 5 - row. In "5/5/1x4/5/5" the 'x' is the sixth character, in row 3 (y=2) and
// column 2 (x=1).
const BadCode kBadCodes[] = {
    {"", "empty board code"},
    {"5/5/5/5", "expected 5 rows, found 4"},
    {"5/5/5/5/5/5", "more than 5 rows (extra '/' at char 10)"},
    {"5/4/5/5/5", "row 2 (y=3) has 4 cells, expected 5"},
    {"5/5/5/5/4", "row 5 (y=0) has 4 cells, expected 5 (at the end)"},
    {"5/5/5/33/5", "row 4 is wider than 5 cells: 3 empty cells at row 4 (y=1), column 4"},
    {"5/5/5/5/w1w2w3w4w5b1", "row 5 is wider than 5 cells: die at row 5 (y=0), column 6"},
    {"6/5/5/5/5", "row 1 is wider than 5 cells: 6 empty cells"},
    {"5/5/1x4/5/5", "unknown character 'x' at row 3 (y=2), column 2 (x=1), char 6"},
    {"5/5/W5 4/5/5", "unknown character 'W' at row 3 (y=2), column 1"},
    {"5/5/2 3/5/5", "unknown character byte 0x20"},
    {"5/5/w75/5/5", "face 7 outside 0..6 at row 3 (y=2), column 1 (x=0), char 6"},
    {"5/5/5/5/4b", "die 'b' without a face value at row 5 (y=0), column 5"},
    {"5/5/5/5/4w/", "die 'w' without a face value"},
    {"5/5/5/5/05", "empty run of 0 cells at row 5"},
    {"w1w2w3w4w5/w61", "more than 5 white dice at row 2 (y=3), column 1"},
    {"b1b2b3b4b5/5/5/5/b21", "more than 5 black dice"},
};

TEST(BoardCode, RejectsMalformedCodesSayingWhatAndWhere) {
  for (const BadCode& c : kBadCodes) {
    const BoardParse parse = ParseBoardCode(c.code);
    EXPECT_FALSE(parse.board.has_value()) << c.code;
    // Matches a part of the error, so a table entry may leave out the rest of the message.
    EXPECT_NE(parse.error.find(c.message), std::string::npos)
        << "code \"" << c.code << "\" gave \"" << parse.error << "\"";
  }
  EXPECT_TRUE(ParseBoardCode("5/5/5/5/5").error.empty());
}

// The code ends with the face of the die that fills the last cell, so each shorter piece is
// incomplete: without its last character it ends in "4b", a die with no face. A code ending in a
// complete board plus extra text would not suit this loop.
TEST(BoardCode, AnyPrefixOfAGoodCodeIsRejectedCleanly) {
  const std::string code = "w0b6w1b2w3/5/2b12/1w13/4b4";
  for (std::size_t n = 0; n < code.size(); ++n) {
    const BoardParse parse = ParseBoardCode(std::string_view(code).substr(0, n));
    EXPECT_FALSE(parse.board.has_value()) << n;
    EXPECT_FALSE(parse.error.empty()) << n;
  }
}

TEST(BoardCode, FormatMarksDiceItCannotWrite) {
  Units units{};
  PlainUnit odd(2, {0, 0}, 9);
  units[0][0] = &odd;
  const std::string code = FormatBoardCode(units);
  EXPECT_EQ(code, "5/5/5/5/??4");
  EXPECT_FALSE(ParseBoardCode(code).board.has_value());
}

// The grid holds pointers to dice, so a copied board must point at its own dice. Otherwise the
// move and the new value set through the copy would show up in the original.
TEST(Board, ACopyMovesItsOwnDice) {
  Board original = BoardFrom("b5b4b1b3b2/5/5/5/w5w4w1w3w2");
  Board copy = original;
  ASSERT_NE(copy.At({1, 0}), original.At({1, 0}));
  // The white four captures the black four at (1, 4) and is then turned to a six, hence "w6" in
  // the top row and the gap "w51w1" in the bottom one.
  copy.Move({1, 0}, {1, 4});
  copy.At({1, 4})->SetValue(6);
  EXPECT_EQ(original.Code(), "b5b4b1b3b2/5/5/5/w5w4w1w3w2");
  EXPECT_EQ(copy.Code(), "b5w6b1b3b2/5/5/5/w51w1w3w2");

  // Assignment to an existing board is checked apart from copy construction, as it must redirect
  // the pointers too.
  Board assigned;
  assigned = copy;
  EXPECT_EQ(assigned.Code(), copy.Code());
  EXPECT_NE(assigned.At({1, 4}), copy.At({1, 4}));
  // The grid of the copy points at dice that stand where the grid says.
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      if (const Unit* u = assigned.units()[x][y]) {
        EXPECT_EQ(u->Pos, (GridPos{x, y}));
      }
}

TEST(Board, PlaceRefusesTakenCellsForeignSidesAndASixthDie) {
  Board board;
  EXPECT_NE(board.Place(0, {0, 0}, 3), nullptr);
  // The refusals in turn: a taken cell, a side other than 0 and 1, and an x off the board.
  EXPECT_EQ(board.Place(1, {0, 0}, 3), nullptr);
  EXPECT_EQ(board.Place(2, {1, 0}, 3), nullptr);
  EXPECT_EQ(board.Place(0, {5, 0}, 3), nullptr);
  for (int x = 1; x < 5; ++x) EXPECT_NE(board.Place(0, {x, 1}, 2), nullptr);
  // The cell is free, but white already has five dice: one at (0, 0) and four in row 1.
  EXPECT_EQ(board.Place(0, {0, 4}, 2), nullptr);
  EXPECT_EQ(board.Count(0), 5);
  // A captured die frees its slot for a new one.
  ASSERT_NE(board.Place(1, {0, 1}, 1), nullptr);
  // Move returns the captured die, here the white three. White is down to four dice, so the next
  // Place succeeds.
  EXPECT_EQ(board.Move({0, 1}, {0, 0})->Type, 0);
  EXPECT_NE(board.Place(0, {4, 4}, 2), nullptr);
  EXPECT_EQ(board.Code(), "4w2/5/5/1w2w2w2w2/b14");
}

TEST(Board, InitialPlacementFromTheSharedRandomSource) {
  for (std::uint32_t seed : {0U, 1U, 999U}) {
    Random rng(seed);
    const Board board = Board::Initial(rng);
    for (int x = 0; x < TILE_X; ++x) {
      for (int y : {0, 4}) {
        const Unit* u = board.At({x, y});
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Type, y == 0 ? 0 : 1);
        // The middle column holds each side's king, a die showing 1; the other columns start with
        // 2 to 5.
        if (x == 2) {
          EXPECT_EQ(u->GetUnitValue(), 1);
        } else {
          EXPECT_GE(u->GetUnitValue(), 2);
          EXPECT_LE(u->GetUnitValue(), 5);
        }
      }
    }
    // One draw per die, cell by cell: (0, 0), (0, 4), (1, 0), ...
    Random replay(seed);
    for (int x = 0; x < TILE_X; ++x) {
      for (int y : {0, 4}) {
        const Euler e = RollValueOneTarget(replay, x == 2);
        EXPECT_EQ(board.At({x, y})->Orientation(), e);
      }
    }
    // Compares the generator states, so an extra or missing draw in Initial fails here even if the
    // dice agree.
    EXPECT_EQ(rng, replay);
  }
  // The first array is white's row at y=0 and the second black's at y=4, both by rising x; the
  // code prints black's row first.
  EXPECT_EQ(Board::Initial({5, 4, 1, 3, 2}, {2, 3, 1, 4, 5}).Code(), "b2b3b1b4b5/5/5/5/w5w4w1w3w2");
}

}  // namespace
}  // namespace pk
