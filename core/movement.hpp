#pragma once
// Where a die may go. A die moves exactly its value in steps along rows and columns, turning
// at most once; every tile passed over must be empty; it may end on an empty tile or an
// opposing die (a capture), never on a die of its own side.
//
// Candidate order: for a start (x, y) and a distance v >= 1, i = 0 .. v-1 gives, four at a
// time, (x+i, y+v-i), (x+v-i, y-i), (x-i, y-v+i), (x-v+i, y+i). Every list below keeps that
// order. None of these functions allocates.

#include <array>
#include <cstdint>

#include "core/grid.hpp"
#include "core/unit.hpp"

namespace pk {

// The tiles a die of side unitType showing unitValue can move to from pos, in candidate
// order. Empty for a value <= 0 and for a start off the board (dice always stand on it).
TileList getMovableTiles(const Units& units, GridPos pos, int unitValue, int unitType);
// The same for a die on the board: its Pos, GetUnitValue() and Type.
TileList getMovableTiles(const Units& units, const Unit& unit);

// The occupied cells of the grid, one bit per cell (CellBit in core/candidates.hpp).
std::uint32_t OccupancyMask(const Units& units);
// getMovableTiles when the grid's OccupancyMask is already at hand (one per position rather
// than one per die); same tiles, same order.
TileList getMovableTilesMasked(const Units& units, std::uint32_t occupied, GridPos pos,
                               int unitValue, int unitType);

// True exactly when getMovableTiles(units, pos, unitValue, unitType) contains target, without
// building the list.
bool IsMovableTile(const Units& units, GridPos pos, int unitValue, int unitType, GridPos target);

// The tiles passed over between two cells: element 0 on the x-first path (all x steps, then
// all y steps), element 1 on the y-first path, each in order from the start. A straight line
// fills only element 0 (same row) or only element 1 (same column); cells at distance 0 or 1
// give two empty lists. With ThroughFlg false a path that holds any die comes back empty.
std::array<TileList, 2> getBitweenTiles(const Units& units, GridPos startPos, GridPos endPos,
                                        bool ThroughFlg);

// The board tiles at exactly the die's value from it, whatever stands in the way, in
// candidate order.
TileList getUnitsThroughTile(const Unit& unit);

// Moves the die on `from` to `to`: empties `from`, writes the die with its new Pos into `to`
// and returns the die it captured there (now off the grid), or nullptr. Both cells must be
// on the board and `from` must hold a die; legality is the caller's business.
Unit* MoveUnit(Units& units, GridPos from, GridPos to);

}  // namespace pk
