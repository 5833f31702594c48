#pragma once
// The on-board candidates of every start cell and distance, in candidate order, built at
// compile time. getMovableTiles and getUnitsThroughTile walk these rows instead of forming
// 4*v positions and discarding the ones off the board.

#include <array>
#include <cstdint>

#include "core/grid.hpp"

namespace pk {

// No two cells of the board are further apart than this.
constexpr int MAX_DISTANCE = (TILE_X - 1) + (TILE_Y - 1);

struct CandidateRow {
  std::uint8_t count = 0;
  std::array<GridPos, 4 * MAX_DISTANCE> cells{};

  const GridPos* begin() const { return cells.data(); }
  const GridPos* end() const { return cells.data() + count; }
};

namespace detail {

using CandidateTable = std::array<std::array<CandidateRow, MAX_DISTANCE + 1>, TILE_X * TILE_Y>;

constexpr CandidateTable MakeCandidateTable() {
  CandidateTable table{};
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      for (int v = 1; v <= MAX_DISTANCE; ++v) {
        CandidateRow& row = table[x * TILE_Y + y][v];
        for (int i = 0; i < v; ++i) {
          const GridPos four[4] = {
              {x + i, y + v - i}, {x + v - i, y - i}, {x - i, y - v + i}, {x - v + i, y + i}};
          for (const GridPos& c : four)
            if (OnBoard(c)) row.cells[row.count++] = c;
        }
      }
    }
  }
  return table;
}

inline constexpr CandidateTable kCandidateTable = MakeCandidateTable();
inline constexpr CandidateRow kNoCandidates{};

}  // namespace detail

// The board cells at exactly distance v from start, in candidate order. Empty for v <= 0,
// for v beyond MAX_DISTANCE and for a start off the board.
inline const CandidateRow& Candidates(GridPos start, int v) {
  if (v <= 0 || v > MAX_DISTANCE || !OnBoard(start)) return detail::kNoCandidates;
  return detail::kCandidateTable[start.x * TILE_Y + start.y][v];
}

}  // namespace pk
