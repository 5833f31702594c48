#include "tools/analyse.hpp"

#include <istream>
#include <ostream>
#include <vector>

#include "core/analysis.hpp"
#include "core/movement.hpp"
#include "rules/headless_match.hpp"
#include "tools/analyse_decision.hpp"
#include "tools/analyse_writer.hpp"

namespace pk::arena {
namespace {

void Cells(AnalyseWriter& w, const TileList& tiles) {
  w.BeginArray();
  for (const GridPos& t : tiles) w.Cell(t);
  w.EndArray();
}

void Cells(AnalyseWriter& w, const UnitList& dice) {
  w.BeginArray();
  for (const Unit* u : dice) w.Cell(u->Pos);
  w.EndArray();
}

// Every die in scan order with the tiles a function gives for it.
template <class TilesOf>
void PerDie(AnalyseWriter& w, const Units& units, TilesOf tilesOf) {
  w.BeginArray();
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* die = units[x][y];
      if (die == nullptr) continue;
      w.BeginObject();
      w.Key("die");
      w.Cell(die->Pos);
      w.Key("tiles");
      Cells(w, tilesOf(*die));
      w.EndObject();
    }
  }
  w.EndArray();
}

void Pud(AnalyseWriter& w, const PlayerUnitData& pud) {
  w.BeginObject();
  w.Key("units");
  Cells(w, pud.playerUnits);
  w.Key("kings");
  Cells(w, pud.playerKings);
  w.Key("unitsMovable");
  Cells(w, pud.playerUnitsMovable);
  w.Key("kingMovable");
  Cells(w, pud.playerKingMovable);
  w.Key("unitsCount");
  w.Int(pud.playerUnitsCount);
  w.Key("kingCount");
  w.Int(pud.playerKingCount);
  w.Key("kingPos");
  w.Cell(pud.playerKingPosition);
  w.EndObject();
}

void WriteAnalysis(AnalyseWriter& w, DecisionWriter& decision, const AnalyseRequest& request,
                   std::uint32_t seed) {
  const Units& units = request.board.units();
  PudAry pud;
  UpdateUnitState(units, pud);

  w.BeginObject();
  w.Key("board");
  w.String(request.board.Code());
  w.Key("side");
  w.String(request.side == 0 ? "w" : "b");
  w.Key("level");
  w.Int(request.level);
  w.Key("movable");
  const std::uint32_t occupied = OccupancyMask(units);
  PerDie(w, units, [&](const Unit& u) {
    return getMovableTilesMasked(units, occupied, u.Pos, u.GetUnitValue(), u.Type);
  });
  w.Key("through");
  PerDie(w, units, [](const Unit& u) { return getUnitsThroughTile(u); });
  w.Key("pud");
  w.BeginArray();
  Pud(w, pud[0]);
  Pud(w, pud[1]);
  w.EndArray();
  w.Key("checking");
  w.BeginArray();
  for (int side = 0; side < PLAYER_MAX; ++side) {
    w.BeginObject();
    w.Key("move");
    Cells(w, GetCheckingUnits(units, pud, side, false));
    w.Key("through");
    Cells(w, GetCheckingUnits(units, pud, side, true));
    w.EndObject();
  }
  w.EndArray();
  w.Key("guards");
  w.BeginArray();
  Cells(w, GetGuardUnits(units, pud, 0));
  Cells(w, GetGuardUnits(units, pud, 1));
  w.EndArray();
  w.Key("decision");
  decision.Write(w, units, pud, request.side, request.level, seed);
  w.EndObject();
}

void WriteError(AnalyseWriter& w, const std::string& message) {
  w.BeginObject();
  w.Key("error");
  w.String(message);
  w.EndObject();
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
  // Filled in place, one copy of the dice (clang 14 has no emplace of an aggregate).
  AnalyseRequest& request = out.request.emplace();
  request.board = std::move(*board.board);
  request.side = side;
  request.level = level[0] - '0';
  return out;
}

std::string AnalyseLine(const AnalyseRequest& request, std::uint32_t seed) {
  AnalyseWriter w;
  DecisionWriter decision;
  WriteAnalysis(w, decision, request, seed);
  return std::string(w.Text());
}

std::string PositionLines(std::size_t count, std::uint32_t seed) {
  std::string out;
  for (const SelfPlayPosition& p : SelfPlayPositions(count, seed)) {
    out += p.board.Code();
    out += p.sideToMove == 0 ? " w " : " b ";
    out += std::to_string(p.levels[p.sideToMove]);
    out += '\n';
  }
  return out;
}

int RunAnalyse(std::istream& in, std::ostream& out, std::uint32_t seed) {
  // Answers gather in the writer's buffer and leave in large writes (a stream writes a piece of
  // a kilobyte or more straight through, one system call each). They also leave, flushed,
  // whenever no more input waits, so a caller that writes a line and waits gets its answer.
  constexpr std::size_t kBatchBytes = 64 * 1024;
  AnalyseWriter w;
  DecisionWriter decision;
  const auto send = [&] {
    const std::string_view text = w.Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    w.Clear();
  };
  int status = 0;
  std::string line;
  for (int number = 1;; ++number) {
    if (in.rdbuf()->in_avail() <= 0) {
      send();
      out.flush();
    }
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const AnalyseLineParse parse = ParseAnalyseLine(line);
    if (parse.request) {
      WriteAnalysis(w, decision, *parse.request, seed);
    } else {
      WriteError(w, "line " + std::to_string(number) + ": " + parse.error);
      status = 1;
    }
    w.EndLine();
    if (w.Text().size() >= kBatchBytes) send();
  }
  send();
  out.flush();
  return status;
}

}  // namespace pk::arena
