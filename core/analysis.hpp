#pragma once
// The per-side summary rebuilt at every turn change, and the three questions the turn logic
// and the CPU ask of a position: who checks a king, who guards it, who reaches a tile.

#include <array>

#include "core/grid.hpp"
#include "core/unit.hpp"

namespace pk {

struct PlayerUnitData;
using PudAry = std::array<PlayerUnitData, PLAYER_MAX>;

// Rebuilds both records from the grid, scanning x = 0..4 outer, y = 0..4 inner.
void UpdateUnitState(const Units& units, PudAry& pudAry);

// One side's summary. Only UpdateUnitState writes it.
//
// The last king met in the scan is kept across rebuilds in which the side has none, so the
// die it names may since have been captured and destroyed. That reference is therefore
// private: King() hands it out only while playerKingCount says the side has a king, and
// returns nullptr otherwise. playerKingPosition is a plain value and stays readable; it
// keeps the last king's cell (0, 0 before any king was seen).
struct PlayerUnitData {
 public:
  UnitList playerUnits;         // dice not showing 1, in scan order
  UnitList playerKings;         // dice showing 1, in scan order
  TileList playerUnitsMovable;  // every tile some die of the side can move to, each once
  TileList playerKingMovable;   // getMovableTiles of the last king; empty without a king
  int playerUnitsCount = 0;     // dice on the board, kings included
  int playerKingCount = 0;      // dice showing 1

  // The last king in scan order, or nullptr when the side has no king.
  Unit* King() const { return playerKingCount > 0 ? playerKing : nullptr; }

  // Points the record at a copy of the dice it names, as when the position is copied with its
  // records: every die d becomes rename(d), the kept king included.
  template <class Rename>
  void RenameUnits(Rename rename) {
    for (Unit*& u : playerUnits) u = rename(u);
    for (Unit*& u : playerKings) u = rename(u);
    if (playerKing != nullptr) playerKing = rename(playerKing);
  }

 private:
  Unit* playerKing = nullptr;

 public:
  GridPos playerKingPosition{};

 private:
  friend void UpdateUnitState(const Units& units, PudAry& pudAry);
};

// The dice of the other side (side 1 for playerNum 0, side 0 for any other value) that reach
// playerKingPosition of playerNum: with throughFlg false by a legal move (a check), with it
// true by distance alone. Non-king attackers first, then kings, each in scan order.
// Both queries about a king read the summary's playerKingPosition; ask them only while the side
// has a king (a side without one has lost at the turn change that found it so).
UnitList GetCheckingUnits(const Units& units, const PudAry& pudAry, int playerNum, bool throughFlg);

// Dice of playerNum that stand alone on a path between a threat (GetCheckingUnits with
// throughFlg true) and the king; per threat the x-first path's guard before the y-first
// path's. A die blocking two threats is listed twice. playerNum: 0, or 1 for any other value.
UnitList GetGuardUnits(const Units& units, const PudAry& pudAry, int playerNum);

// Dice of `side` (0, or 1 for any other value) that reach targetPos (by a legal move, or with
// throghFlg by distance alone), non-kings first, then kings. Empty at once when the side's
// playerUnitsMovable lacks the tile, whatever throghFlg says.
UnitList GetMovableUnits(const Units& units, const PudAry& pudAry, int side, GridPos targetPos,
                         bool throghFlg);

}  // namespace pk
