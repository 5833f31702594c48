#include "tools/analyse.hpp"

#include <istream>
#include <ostream>
#include <vector>

#include "core/analysis.hpp"
#include "core/movement.hpp"
#include "tools/analyse_decision.hpp"

namespace pk::arena {
namespace {

Json Cell(GridPos p) { return Json::array({p.x, p.y}); }

Json CellsOf(const TileList& tiles) {
  Json out = Json::array();
  for (const GridPos& t : tiles) out.push_back(Cell(t));
  return out;
}

Json CellsOf(const UnitList& dice) {
  Json out = Json::array();
  for (const Unit* u : dice) out.push_back(Cell(u->Pos));
  return out;
}

// Every die in scan order with the tiles a function gives for it.
template <class TilesOf>
Json PerDie(const Units& units, TilesOf tilesOf) {
  Json out = Json::array();
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* die = units[x][y];
      if (die == nullptr) continue;
      Json entry = Json::object();
      entry["die"] = Cell(die->Pos);
      entry["tiles"] = CellsOf(tilesOf(*die));
      out.push_back(std::move(entry));
    }
  }
  return out;
}

Json PudObject(const PlayerUnitData& pud) {
  Json out = Json::object();
  out["units"] = CellsOf(pud.playerUnits);
  out["kings"] = CellsOf(pud.playerKings);
  out["unitsMovable"] = CellsOf(pud.playerUnitsMovable);
  out["kingMovable"] = CellsOf(pud.playerKingMovable);
  out["unitsCount"] = pud.playerUnitsCount;
  out["kingCount"] = pud.playerKingCount;
  out["kingPos"] = Cell(pud.playerKingPosition);
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

AnalyseLineParse ParseAnalyseLine(std::string_view line) {
  AnalyseLineParse out;
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 3) {
    out.error = "expected BOARD SIDE LEVEL, found " + std::to_string(fields.size()) + " fields";
    return out;
  }
  BoardParse board = ParseBoardCode(fields[0]);
  if (!board.board) {
    out.error = "board: " + board.error;
    return out;
  }
  int side = 0;
  if (fields[1] == "w") {
    side = 0;
  } else if (fields[1] == "b") {
    side = 1;
  } else {
    out.error = "side: expected w or b, found '" + std::string(fields[1]) + "'";
    return out;
  }
  const std::string_view level = fields[2];
  if (level.size() != 1 || level[0] < '0' || level[0] > '9') {
    out.error = "level: expected 0..9, found '" + std::string(level) + "'";
    return out;
  }
  out.request = AnalyseRequest{std::move(*board.board), side, level[0] - '0'};
  return out;
}

Json AnalyseObject(const AnalyseRequest& request, std::uint32_t seed) {
  const Units& units = request.board.units();
  PudAry pud;
  UpdateUnitState(units, pud);

  Json out = Json::object();
  out["board"] = request.board.Code();
  out["side"] = request.side == 0 ? "w" : "b";
  out["level"] = request.level;
  out["movable"] = PerDie(units, [&](const Unit& u) { return getMovableTiles(units, u); });
  out["through"] = PerDie(units, [](const Unit& u) { return getUnitsThroughTile(u); });
  out["pud"] = Json::array({PudObject(pud[0]), PudObject(pud[1])});
  Json checking = Json::array();
  for (int side = 0; side < PLAYER_MAX; ++side) {
    Json entry = Json::object();
    entry["move"] = CellsOf(GetCheckingUnits(units, pud, side, false));
    entry["through"] = CellsOf(GetCheckingUnits(units, pud, side, true));
    checking.push_back(std::move(entry));
  }
  out["checking"] = std::move(checking);
  out["guards"] = Json::array(
      {CellsOf(GetGuardUnits(units, pud, 0)), CellsOf(GetGuardUnits(units, pud, 1))});
  out["decision"] = DecisionObject(units, pud, request.side, request.level, seed);
  return out;
}

std::string JsonLine(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int RunAnalyse(std::istream& in, std::ostream& out, std::uint32_t seed) {
  int status = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const AnalyseLineParse parse = ParseAnalyseLine(line);
    if (!parse.request) {
      Json error = Json::object();
      error["error"] = "line " + std::to_string(number) + ": " + parse.error;
      out << JsonLine(error) << '\n';
      status = 1;
      continue;
    }
    out << JsonLine(AnalyseObject(*parse.request, seed)) << '\n';
  }
  out.flush();
  return status;
}

}  // namespace pk::arena
