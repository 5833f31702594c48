/*
 * Keeps a position whose grid points into the board's own array of dice, and converts positions to
 * and from text. Copying a board copies the dice, then turns each grid pointer into the matching
 * slot of the new array. Both openings and the parser put dice in through Place, so its limits
 * hold for them too. Parsing reads from left to right, stops at the first error and hands over a
 * board only when all five rows are complete.
 */
#include "core/board_code.hpp"

#include <cassert>
#include <functional>

#include "core/movement.hpp"

namespace pk {

Board::Board() = default;

Board::Board(const Board& other) : dice_(other.dice_) { Rebind(other); }

// Pointers into this board stay valid, but afterwards they name whatever die the other board had
// in the same slot.
Board& Board::operator=(const Board& other) {
  if (this != &other) {
    dice_ = other.dice_;
    Rebind(other);
  }
  return *this;
}

void Board::Rebind(const Board& other) {
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) units_[x][y] = SameDie(other, other.units_[x][y]);
}

PlainUnit* Board::SameDie(const Board& original, const Unit* die) {
  if (die == nullptr) return nullptr;
  const Unit* first = &original.dice_.front();
  const Unit* last = &original.dice_.back();
  // std::less_equal orders unrelated pointers consistently, which the built-in <= does not
  // promise, so a die from elsewhere can be tested.
  const bool own =
      std::less_equal<const Unit*>()(first, die) && std::less_equal<const Unit*>()(die, last);
  assert(own && "a Board's grid holds only its own dice");
  if (!own) return nullptr;
  // The cast comes before the subtraction so that it counts whole PlainUnit slots: a die in slot 7
  // of the original maps to slot 7 here.
  const std::ptrdiff_t index = static_cast<const PlainUnit*>(die) - original.dice_.data();
  return &dice_[static_cast<std::size_t>(index)];
}

Board Board::Initial(Random& rng) {
  Board board;
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      if (y != 0 && y != TILE_Y - 1) continue;
      const int type = y == 0 ? 0 : 1;
      const Euler target = RollValueOneTarget(rng, x == TILE_X / 2);
      // Place cannot give nullptr here: each cell is visited once, and the fifth die of a side
      // still finds a count of 4.
      board.Place(type, {x, y}, 0)->SetOrientation(target);
    }
  }
  return board;
}

Board Board::Initial(const std::array<int, TILE_X>& whiteFaces,
                     const std::array<int, TILE_X>& blackFaces) {
  Board board;
  for (int x = 0; x < TILE_X; ++x) {
    board.Place(0, {x, 0}, whiteFaces[x]);
    board.Place(1, {x, TILE_Y - 1}, blackFaces[x]);
  }
  return board;
}

PlainUnit* Board::At(GridPos pos) {
  return const_cast<PlainUnit*>(static_cast<const Board*>(this)->At(pos));
}

const PlainUnit* Board::At(GridPos pos) const {
  if (!OnBoard(pos)) return nullptr;
  // The downcast holds only because the grid contains nothing but PlainUnits from dice_.
  return static_cast<const PlainUnit*>(units_[pos.x][pos.y]);
}

PlainUnit* Board::Place(int type, GridPos pos, int value) {
  if (!OnBoard(pos) || units_[pos.x][pos.y] != nullptr) return nullptr;
  if (type < 0 || type >= PLAYER_MAX || Count(type) >= SIDE_UNIT_MAX) return nullptr;
  // A slot is free when its die is not on the grid (never placed, or captured). With 25
  // slots and an empty cell there is always one.
  for (PlainUnit& die : dice_) {
    // The cell named by a die's Pos must point back at it, so Pos and grid have to agree, or a die
    // in play would be overwritten. Reusing a slot makes old pointers to a captured die name the
    // new one.
    const bool onGrid = OnBoard(die.Pos) && units_[die.Pos.x][die.Pos.y] == &die;
    if (onGrid) continue;
    die = PlainUnit(type, pos, value);
    units_[pos.x][pos.y] = &die;
    return &die;
  }
  return nullptr;
}

Unit* Board::Move(GridPos from, GridPos to) { return MoveUnit(units_, from, to); }

// Counts the grid, not dice_, so a captured die frees a place for its side.
int Board::Count(int side) const {
  int n = 0;
  for (const auto& column : units_)
    for (const Unit* die : column)
      if (die != nullptr && die->Type == side) ++n;
  return n;
}

std::string Board::Code() const { return FormatBoardCode(units_); }

namespace {

const char* SideName(int type) { return type == 0 ? "white" : "black"; }

// Turns the zero-based counters into one-based ones for the messages: in "b5b4x" the x gives row 1
// (y=4), column 3 (x=2), char 5.
std::string Where(int row, int column, std::size_t index) {
  return "row " + std::to_string(row + 1) + " (y=" + std::to_string(TILE_Y - 1 - row) +
         "), column " + std::to_string(column + 1) + " (x=" + std::to_string(column) + "), char " +
         std::to_string(index + 1);
}

std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
  static const char* hex = "0123456789abcdef";
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

}  // namespace

BoardParse ParseBoardCode(std::string_view code) {
  BoardParse out;
  const auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return std::move(out);
  };
  if (code.empty()) return fail("empty board code");

  Board board;
  int row = 0;     // rows counted from the top: row 0 is y = 4
  int column = 0;  // cells filled in the current row
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '/') {
      if (column != TILE_X)
        return fail("row " + std::to_string(row + 1) + " (y=" + std::to_string(TILE_Y - 1 - row) +
                    ") has " + std::to_string(column) + " cells, expected 5 (at '/', char " +
                    std::to_string(i + 1) + ")");
      if (row == TILE_Y - 1)
        return fail("more than 5 rows (extra '/' at char " + std::to_string(i + 1) + ")");
      ++row;
      column = 0;
      continue;
    }
    // Each digit is a run of its own, so "23" fills a row as 2 + 3 cells, and "w32" is a white 3
    // followed by two empty cells.
    if (c >= '0' && c <= '9') {
      const int run = c - '0';
      if (run == 0) return fail("empty run of 0 cells at " + Where(row, column, i));
      if (column + run > TILE_X)
        return fail("row " + std::to_string(row + 1) + " is wider than 5 cells: " +
                    std::to_string(run) + " empty cells at " + Where(row, column, i));
      column += run;
      continue;
    }
    if (c == 'w' || c == 'b') {
      const int type = c == 'w' ? 0 : 1;
      if (column >= TILE_X)
        return fail("row " + std::to_string(row + 1) + " is wider than 5 cells: die at " +
                    Where(row, column, i));
      if (i + 1 >= code.size() || code[i + 1] < '0' || code[i + 1] > '9')
        return fail(std::string("die '") + c + "' without a face value at " +
                    Where(row, column, i));
      const int face = code[i + 1] - '0';
      if (face > 6)
        return fail("face " + std::to_string(face) + " outside 0..6 at " +
                    Where(row, column, i + 1));
      if (board.Count(type) >= SIDE_UNIT_MAX)
        return fail(std::string("more than 5 ") + SideName(type) + " dice at " +
                    Where(row, column, i));
      // The result needs no check: the cell is on the board, still empty because column only grows
      // within a row, and the count was tested above.
      board.Place(type, {column, TILE_Y - 1 - row}, face);
      ++column;
      ++i;
      continue;
    }
    return fail("unknown character " + Shown(c) + " at " + Where(row, column, i));
  }
  if (column != TILE_X)
    return fail("row " + std::to_string(row + 1) + " (y=" + std::to_string(TILE_Y - 1 - row) +
                ") has " + std::to_string(column) + " cells, expected 5 (at the end)");
  if (row != TILE_Y - 1) return fail("expected 5 rows, found " + std::to_string(row + 1));
  out.board = std::move(board);
  return out;
}

std::string FormatBoardCode(const Units& units) {
  std::string code;
  // At most two characters per cell and four slashes, 54 in all, fit in the 55 reserved.
  code.reserve(2 * TILE_X * TILE_Y + TILE_Y);
  for (int y = TILE_Y - 1; y >= 0; --y) {
    int empty = 0;
    for (int x = 0; x < TILE_X; ++x) {
      const Unit* die = units[x][y];
      if (die == nullptr) {
        ++empty;
        continue;
      }
      if (empty > 0) code += static_cast<char>('0' + empty);
      empty = 0;
      code += die->Type == 0 ? 'w' : die->Type == 1 ? 'b' : '?';
      const int v = die->GetUnitValue();
      code += v >= 0 && v <= 6 ? static_cast<char>('0' + v) : '?';
    }
    // Writes the run that reaches the row's end: a lone white 3 at x = 2 gives "2w32".
    if (empty > 0) code += static_cast<char>('0' + empty);
    if (y > 0) code += '/';
  }
  return code;
}

}  // namespace pk
