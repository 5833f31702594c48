#include "core/movement.hpp"

#include "core/candidates.hpp"

namespace pk {
namespace {

constexpr int Sign(int v) { return (v > 0) - (v < 0); }
constexpr int Abs(int v) { return v < 0 ? -v : v; }

bool Occupied(const Units& units, GridPos p) { return units[p.x][p.y] != nullptr; }

// Whether the x-first or the y-first path from s to t (both on the board, distance v >= 2) is
// free of dice. Walks both together and stops once both have met a die.
bool PathOpen(const Units& units, GridPos s, GridPos t, int v) {
  const int dx = t.x - s.x, dy = t.y - s.y;
  const int ax = Abs(dx), ay = Abs(dy);
  const int sx = Sign(dx), sy = Sign(dy);
  bool xOpen = true, yOpen = true;
  for (int k = 1; k < v; ++k) {
    if (xOpen) {
      const GridPos p = k <= ax ? GridPos{s.x + k * sx, s.y} : GridPos{t.x, s.y + (k - ax) * sy};
      if (Occupied(units, p)) xOpen = false;
    }
    if (yOpen) {
      const GridPos p = k <= ay ? GridPos{s.x, s.y + k * sy} : GridPos{s.x + (k - ay) * sx, t.y};
      if (Occupied(units, p)) yOpen = false;
    }
    if (!xOpen && !yOpen) return false;
  }
  return true;
}

}  // namespace

std::uint32_t OccupancyMask(const Units& units) {
  // Branch-free: which cells are taken is what varies, so branches on it mispredict.
  std::uint32_t mask = 0;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      mask |= static_cast<std::uint32_t>(units[x][y] != nullptr) << (x * TILE_Y + y);
  return mask;
}

TileList getMovableTilesMasked(const Units& units, std::uint32_t occupied, GridPos pos,
                               int unitValue, int unitType) {
  TileList result;
  for (const Candidate& c : Candidates(pos, unitValue)) {
    const Unit* there = units[c.tile.x][c.tile.y];
    if (there != nullptr && there->Type == unitType) continue;
    // For a value of 1 both masks are empty: a neighbour has no path to block.
    if ((occupied & c.xPath) == 0 || (occupied & c.yPath) == 0) result.push_back(c.tile);
  }
  return result;
}

TileList getMovableTiles(const Units& units, GridPos pos, int unitValue, int unitType) {
  if (unitValue <= 0) return {};
  return getMovableTilesMasked(units, OccupancyMask(units), pos, unitValue, unitType);
}

TileList getMovableTiles(const Units& units, const Unit& unit) {
  return getMovableTiles(units, unit.Pos, unit.GetUnitValue(), unit.Type);
}

bool IsMovableTile(const Units& units, GridPos pos, int unitValue, int unitType, GridPos target) {
  if (unitValue <= 0 || !OnBoard(pos) || !OnBoard(target) || Distance(pos, target) != unitValue)
    return false;
  const Unit* there = units[target.x][target.y];
  if (there != nullptr && there->Type == unitType) return false;
  return unitValue == 1 || PathOpen(units, pos, target, unitValue);
}

std::array<TileList, 2> getBitweenTiles(const Units& units, GridPos startPos, GridPos endPos,
                                        bool ThroughFlg) {
  std::array<TileList, 2> paths;
  const int dx = endPos.x - startPos.x, dy = endPos.y - startPos.y;
  const int ax = Abs(dx), ay = Abs(dy);
  const int d = ax + ay;
  if (d <= 1) return paths;
  // More than 25 intermediate tiles cannot lie on the board; such cells are not on it.
  if (d - 1 > static_cast<int>(TileList::capacity())) return paths;
  const int sx = Sign(dx), sy = Sign(dy);

  if (dy == 0) {
    for (int k = 1; k < d; ++k) paths[0].push_back({startPos.x + k * sx, startPos.y});
  } else if (dx == 0) {
    for (int k = 1; k < d; ++k) paths[1].push_back({startPos.x, startPos.y + k * sy});
  } else {
    for (int k = 1; k < d; ++k) {
      paths[0].push_back(k <= ax ? GridPos{startPos.x + k * sx, startPos.y}
                                 : GridPos{endPos.x, startPos.y + (k - ax) * sy});
      paths[1].push_back(k <= ay ? GridPos{startPos.x, startPos.y + k * sy}
                                 : GridPos{startPos.x + (k - ay) * sx, endPos.y});
    }
  }

  if (!ThroughFlg) {
    for (TileList& path : paths) {
      for (const GridPos& p : path) {
        // Cells off the board hold no die.
        if (OnBoard(p) && Occupied(units, p)) {
          path.clear();
          break;
        }
      }
    }
  }
  return paths;
}

TileList getUnitsThroughTile(const Unit& unit) {
  TileList result;
  for (const Candidate& c : Candidates(unit.Pos, unit.GetUnitValue())) result.push_back(c.tile);
  return result;
}

Unit* MoveUnit(Units& units, GridPos from, GridPos to) {
  if (!OnBoard(from) || !OnBoard(to) || from == to) return nullptr;
  Unit* mover = units[from.x][from.y];
  if (mover == nullptr) return nullptr;
  Unit* captured = units[to.x][to.y];
  units[from.x][from.y] = nullptr;
  units[to.x][to.y] = mover;
  mover->Pos = to;
  return captured;
}

}  // namespace pk
