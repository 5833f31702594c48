/*
 * Scans the grid into one summary record per side, then answers reach questions from those
 * records: which dice attack a king, which stand in between, which can get to a tile.
 * UpdateUnitState has to run after the grid or a die's value changes and before the queries,
 * because they take their dice and the king's cell from the records. The lists handed back point
 * at the dice on the grid and own nothing.
 */
#include "core/analysis.hpp"

#include <cstdint>

#include "core/movement.hpp"

namespace pk {
namespace {

// Every side number other than 0 means the second player.
constexpr int Side(int playerNum) { return playerNum == 0 ? 0 : 1; }

bool Reaches(const Units& units, const Unit& die, GridPos target, bool throughFlg) {
  const int v = die.GetUnitValue();
  // Without the v > 0 test a die reading 0 would reach its own cell by distance, since Distance
  // there is 0 as well.
  if (throughFlg) {
    // getUnitsThroughTile lists exactly the board cells at distance v.
    return v > 0 && OnBoard(die.Pos) && OnBoard(target) && Distance(die.Pos, target) == v;
  }
  return IsMovableTile(units, die.Pos, v, die.Type, target);
}

// The dice of `side` (non-kings, then kings, as the summary lists them) that reach target.
UnitList ReachingUnits(const Units& units, const PlayerUnitData& side, GridPos target,
                       bool throughFlg) {
  UnitList result;
  for (Unit* die : side.playerUnits)
    if (Reaches(units, *die, target, throughFlg)) result.push_back(die);
  for (Unit* die : side.playerKings)
    if (Reaches(units, *die, target, throughFlg)) result.push_back(die);
  return result;
}

}  // namespace

void UpdateUnitState(const Units& units, PudAry& pudAry) {
  for (PlayerUnitData& pud : pudAry) {
    pud.playerUnits.clear();
    pud.playerKings.clear();
    pud.playerUnitsMovable.clear();
    pud.playerKingMovable.clear();
    pud.playerUnitsCount = 0;
    pud.playerKingCount = 0;
  }
  const std::uint32_t occupied = OccupancyMask(units);
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      Unit* die = units[x][y];
      if (die == nullptr) continue;
      // A die of no side cannot be counted for anyone.
      if (die->Type < 0 || die->Type >= PLAYER_MAX) continue;
      PlayerUnitData& pud = pudAry[die->Type];
      const TileList tiles =
          getMovableTilesMasked(units, occupied, die->Pos, die->GetUnitValue(), die->Type);
      ++pud.playerUnitsCount;
      if (die->GetUnitValue() == 1) {
        // With two kings the later one overwrites pointer, cell and tiles: kings at (1, 0) and (3,
        // 2) leave playerKingPosition at (3, 2), while playerKings keeps both.
        pud.playerKing = die;
        pud.playerKingPosition = die->Pos;
        pud.playerKingMovable = tiles;
        ++pud.playerKingCount;
        pud.playerKings.push_back(die);
      } else {
        pud.playerUnits.push_back(die);
      }
      // Dropping duplicates keeps the union within the 25 cells a TileList holds; appending the
      // tiles of five dice unfiltered could overflow it and abort.
      for (const GridPos& t : tiles)
        if (!pud.playerUnitsMovable.contains(t)) pud.playerUnitsMovable.push_back(t);
    }
  }
}

UnitList GetCheckingUnits(const Units& units, const PudAry& pudAry, int playerNum,
                          bool throughFlg) {
  const int side = Side(playerNum);
  return ReachingUnits(units, pudAry[1 - side], pudAry[side].playerKingPosition, throughFlg);
}

UnitList GetGuardUnits(const Units& units, const PudAry& pudAry, int playerNum) {
  const int side = Side(playerNum);
  const GridPos kingPos = pudAry[side].playerKingPosition;
  UnitList result;
  for (Unit* threat : GetCheckingUnits(units, pudAry, side, true)) {
    const std::array<TileList, 2> paths = getBitweenTiles(units, threat->Pos, kingPos, true);
    for (const TileList& path : paths) {
      // Only a path with exactly one die on it has a guard, and only if that die is ours.
      int dice = 0;
      Unit* ours = nullptr;
      for (const GridPos& p : path) {
        Unit* die = OnBoard(p) ? units[p.x][p.y] : nullptr;
        if (die == nullptr) continue;
        ++dice;
        if (die->Type == side) ours = die;
      }
      // Ours plus a second die gives dice == 2: taking ours away would still leave the path
      // blocked.
      if (dice == 1 && ours != nullptr) result.push_back(ours);
    }
  }
  return result;
}

UnitList GetMovableUnits(const Units& units, const PudAry& pudAry, int side, GridPos targetPos,
                         bool throghFlg) {
  const PlayerUnitData& pud = pudAry[Side(side)];
  // Once the tile passes here, a throghFlg query also lists dice that reach it by distance while
  // their paths are blocked.
  if (!pud.playerUnitsMovable.contains(targetPos)) return {};
  return ReachingUnits(units, pud, targetPos, throghFlg);
}

}  // namespace pk
