#pragma once
// A self-contained position and its one-line text form, the board code.
//
// Rows from y = 4 down to y = 0, separated by '/'; within a row x = 0..4. A die is 'w' or 'b'
// followed by its face value (0..6); a digit standing alone is that many empty cells.
// The initial layout reads like "b5b4b1b3b2/5/5/5/w5w4w1w3w2".

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/grid.hpp"
#include "core/random.hpp"
#include "core/unit.hpp"

namespace pk {

// A position that owns its dice. Copies are independent: a copy's grid points at the copy's
// own dice. The grid may be changed through units() (MoveUnit, or a die's SetValue for a
// roll) but must only ever hold this board's own dice.
class Board {
 public:
  Board();
  Board(const Board& other);
  Board& operator=(const Board& other);

  // The opening as the match builds it: white on row 0, black on row 4, the middle die of each
  // side showing 1, the others 2..5 from RollValueOneTarget(rng, false); draws are taken cell
  // by cell, x outer, white before black, one per die, the middle dice included.
  static Board Initial(Random& rng);
  // The opening with the given faces, index = column.
  static Board Initial(const std::array<int, TILE_X>& whiteFaces,
                       const std::array<int, TILE_X>& blackFaces);

  Units& units() { return units_; }
  const Units& units() const { return units_; }

  // The die on a cell, or nullptr for an empty or off-board cell.
  PlainUnit* At(GridPos pos);
  const PlainUnit* At(GridPos pos) const;

  // Puts a new die on an empty cell. nullptr (board unchanged) when the cell is off the board
  // or taken, the side is not 0 or 1, or the side already has SIDE_UNIT_MAX dice.
  PlainUnit* Place(int type, GridPos pos, int value);

  // MoveUnit on this board's grid.
  Unit* Move(GridPos from, GridPos to);

  int Count(int side) const;
  std::string Code() const;

  // This board's counterpart of a die of `original`, a board this one was copied from: the die
  // in the same place among the dice, on the grid or captured; nullptr for nullptr. Records
  // that point at the original's dice are moved over with it.
  PlainUnit* SameDie(const Board& original, const Unit* die);

 private:
  void Rebind(const Board& other);

  std::array<PlainUnit, TILE_X * TILE_Y> dice_{};
  Units units_{};
};

struct BoardParse {
  std::optional<Board> board;  // set exactly when the code is valid
  std::string error;           // otherwise what is wrong and where
};

BoardParse ParseBoardCode(std::string_view code);

// The code of any grid; a die whose side is not 0/1 or whose value is not 0..6 is written
// with '?' so that the code is rejected rather than misread.
std::string FormatBoardCode(const Units& units);

}  // namespace pk
