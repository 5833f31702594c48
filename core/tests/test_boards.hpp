#pragma once
// Helpers shared by the rules tests: positions from board codes, readable lists.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/board_code.hpp"
#include "core/grid.hpp"

namespace pk {

inline void PrintTo(GridPos p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

inline Board BoardFrom(const std::string& code) {
  BoardParse parse = ParseBoardCode(code);
  if (!parse.board) {
    ADD_FAILURE() << "bad test board " << code << ": " << parse.error;
    return Board();
  }
  return *parse.board;
}

inline std::vector<GridPos> Tiles(const TileList& list) { return {list.begin(), list.end()}; }

// The cells of the dice in a list, which reads better than pointers in a failure.
inline std::vector<GridPos> Cells(const UnitList& list) {
  std::vector<GridPos> cells;
  for (const Unit* u : list) cells.push_back(u->Pos);
  return cells;
}

}  // namespace pk
