/*
 * Turns lines of BOARD SIDE LEVEL into one answer each, and also writes such lines from self-play.
 * RunAnalyse reads a bounded line, parses it with ParseAnalyseLine and hands the request to
 * WriteAnalysis, which adds the result to an AnalyseWriter shared by all lines; a bad line gets an
 * error object instead and the run goes on. WritePositionLines gathers its text in batches in the
 * same way and keeps to the field order the parser reads.
 */
#include "tools/analyse.hpp"

#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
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
  // Fills pud for both sides; the checking, guard and decision parts below read it, so this comes
  // first.
  UpdateUnitState(units, pud);

  w.BeginObject();
  w.Key("board");
  w.String(request.board.Code());
  w.Key("side");
  w.String(request.side == 0 ? "w" : "b");
  w.Key("level");
  w.Int(request.level);
  w.Key("movable");
  // One mask serves all dice, since the board does not change during the analysis.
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

// Splits at runs of spaces and tabs, so doubled or outer blanks make no empty fields. The views
// point into the text behind line, which must outlive them.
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

// The next line of `in` into `buffer`, at most ANALYSE_LINE_MAX bytes of it: its length (the
// part past the bound read and counted, never kept), or nothing at the end of the input or
// when the input cannot be read (in.bad()).
std::optional<std::uint64_t> ReadLine(std::istream& in, std::vector<char>& buffer,
                                      std::string_view& line) {
  // getline keeps one byte of the buffer for its terminator, so a buffer of ANALYSE_LINE_MAX + 1
  // holds a line of exactly the maximum.
  in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  const auto got = static_cast<std::uint64_t>(in.gcount());
  // A last line without a newline sets eof with bytes read and still counts; only eof with nothing
  // read is the end.
  if (in.bad() || (got == 0 && in.eof())) return std::nullopt;
  std::uint64_t length = got;
  const bool whole = !in.fail();
  if (!whole) {
    // The bound reached before the line's end: the rest only counts.
    in.clear();
    // The fail state must be cleared first, or ignore would read nothing. A line two bytes over
    // the bound gives the bound from getline and 3 here, its newline included.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (in.bad()) return std::nullopt;
    length += static_cast<std::uint64_t>(in.gcount());
  }
  // gcount includes the newline though it is not stored: abc and its newline count 4, which
  // becomes 3. A line ended by the end of the input has none to take off.
  if (!in.eof()) --length;  // the newline that ended it
  line = whole ? std::string_view(buffer.data(), static_cast<std::size_t>(length))
               : std::string_view();
  // Lines ending in CR LF work too; the returned length still counts the CR.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return length;
}

}  // namespace

std::string Excerpt(std::string_view field) {
  constexpr std::size_t SHOWN = 32;
  // The loop below looks at the first byte left out. If it continues a UTF-8 character, the cut
  // moves back to that character's start: with a three-byte character at 31 to 33 it goes from 32
  // to 31.
  std::size_t cut = std::min(field.size(), SHOWN);
  if (cut < field.size())
    while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80)
      --cut;  // not inside a character
  std::string out(1, '\'');
  out.append(field.substr(0, cut));
  if (cut == field.size()) return out += '\'';
  return out.append("...' (").append(std::to_string(field.size())).append(" bytes)");
}

// Sets either request or error, and reports only the first problem, in the order field count,
// board, side, level.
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
    out.error = "side: expected w or b, found " + Excerpt(fields[1]);
    return out;
  }
  const std::string_view level = fields[2];
  // Exactly one digit: 10 and 07 are both refused, so subtracting '0' below is enough to convert
  // it.
  if (level.size() != 1 || level[0] < '0' || level[0] > '9') {
    out.error = "level: expected 0..9, found " + Excerpt(level);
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
  // Copied out, because the writer that holds the text ends with this function.
  return std::string(w.Text());
}

bool WritePositionLines(std::ostream& out, std::size_t count, std::uint32_t seed) {
  constexpr std::size_t kBatchBytes = 64 * 1024;
  std::string batch;
  const auto send = [&] {
    out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    batch.clear();
    return static_cast<bool>(out);
  };
  bool taken = true;
  ForEachSelfPlayPosition(count, seed, 1, [&](const SelfPlayPosition& p) {
    batch += p.board.Code();
    batch += p.sideToMove == 0 ? " w " : " b ";
    batch += std::to_string(p.levels[p.sideToMove]);
    batch += '\n';
    // Under the batch size nothing is written and the answer stays true; once it is reached, send
    // decides. taken lives outside the callback so that a failed write also shows in the final
    // result.
    taken = batch.size() < kBatchBytes || send();
    return taken;
  });
  // Sends the rest that did not fill a batch.
  return taken && send() && out.flush();
}

std::string PositionLines(std::size_t count, std::uint32_t seed) {
  std::ostringstream out;
  WritePositionLines(out, count, seed);
  return std::move(out).str();
}

// Returns 1 if a line was refused or a stream failed, else 0. fault is written only for a stream
// failure, which tells the two apart, and may be null.
int RunAnalyse(std::istream& in, std::ostream& out, std::uint32_t seed, std::string* fault) {
  // Answers gather in the writer's buffer and leave in large writes (a stream writes a piece of
  // a kilobyte or more straight through, one system call each). They also leave, flushed,
  // whenever no more input waits, so a caller that writes a line and waits gets its answer.
  constexpr std::size_t kBatchBytes = 64 * 1024;
  AnalyseWriter w;
  DecisionWriter decision;
  // A stream that fails says so in errno as it fails: take the reason at once.
  const auto failed = [fault](const char* what) {
    if (fault) *fault = std::string(what) + " (" + std::strerror(errno) + ")";
    return 1;
  };
  const auto send = [&] {
    const std::string_view text = w.Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    w.Clear();
    return static_cast<bool>(out);
  };
  int status = 0;
  std::vector<char> buffer(ANALYSE_LINE_MAX + 1);
  std::string_view line;
  for (std::uint64_t number = 1;; ++number) {
    if (in.rdbuf()->in_avail() <= 0 && (!send() || !out.flush()))
      return failed("cannot write the output");
    const std::optional<std::uint64_t> length = ReadLine(in, buffer, line);
    if (!length) break;
    // Must come before the blank test: ReadLine gives an over-long line as an empty view, which
    // would then be passed over without an answer.
    if (*length > ANALYSE_LINE_MAX) {
      WriteError(w, "line " + std::to_string(number) + ": " + std::to_string(*length) +
                        " bytes, longer than the " + std::to_string(ANALYSE_LINE_MAX) +
                        " a line may have; skipped");
      status = 1;
    } else if (line.find_first_not_of(" \t") == std::string_view::npos) {
      // A blank line gets no answer, but number still advances, so errors name the line as counted
      // in the input.
      continue;
    } else if (const AnalyseLineParse parse = ParseAnalyseLine(line); parse.request) {
      WriteAnalysis(w, decision, *parse.request, seed);
    } else {
      WriteError(w, "line " + std::to_string(number) + ": " + parse.error);
      status = 1;
    }
    w.EndLine();
    if (w.Text().size() >= kBatchBytes && !send()) return failed("cannot write the output");
  }
  if (in.bad()) {
    // The reason is taken first because send and flush may change errno. Answers to the lines
    // already read still go out afterwards.
    const int readFault = failed("cannot read the input");
    send();
    out.flush();
    return readFault;
  }
  if (!send() || !out.flush()) return failed("cannot write the output");
  return status;
}

}  // namespace pk::arena
