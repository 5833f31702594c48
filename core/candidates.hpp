#pragma once
// The on-board candidates of every start cell and distance, in candidate order, with the
// cells of both paths as bit masks, built at compile time. getMovableTiles and
// getUnitsThroughTile walk these rows instead of forming 4*v positions, discarding the ones
// off the board and stepping along both paths of each.

#include <array>
#include <cstdint>

#include "core/grid.hpp"

namespace pk {

// No two cells of the board are further apart than this.
constexpr int MAX_DISTANCE = (TILE_X - 1) + (TILE_Y - 1);

// A cell's bit in an occupancy mask of the board: bit x * TILE_Y + y, the grid's own order.
constexpr std::uint32_t CellBit(GridPos p) { return 1U << (p.x * TILE_Y + p.y); }

// One candidate target with the cells its two paths pass over (x-first, y-first; the same
// line when start and target share a row or column).
struct Candidate {
  GridPos tile{};
  std::uint32_t xPath = 0;
  std::uint32_t yPath = 0;
};

struct CandidateRow {
  std::uint8_t count = 0;
  std::array<Candidate, 4 * MAX_DISTANCE> cells{};

  const Candidate* begin() const { return cells.data(); }
  const Candidate* end() const { return cells.data() + count; }
};

namespace detail {

using CandidateTable = std::array<std::array<CandidateRow, MAX_DISTANCE + 1>, TILE_X * TILE_Y>;

constexpr Candidate MakeCandidate(GridPos s, GridPos t) {
  const int dx = t.x - s.x, dy = t.y - s.y;
  const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  Candidate c{t, 0, 0};
  for (int k = 1; k < ax + ay; ++k) {
    c.xPath |= CellBit(k <= ax ? GridPos{s.x + k * sx, s.y} : GridPos{t.x, s.y + (k - ax) * sy});
    c.yPath |= CellBit(k <= ay ? GridPos{s.x, s.y + k * sy} : GridPos{s.x + (k - ay) * sx, t.y});
  }
  return c;
}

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
            if (OnBoard(c)) row.cells[row.count++] = MakeCandidate({x, y}, c);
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
