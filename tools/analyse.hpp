#pragma once
// `pipkings-arena analyse`: what the rules core says about a position, one JSON object a line.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/board_code.hpp"

namespace pk::arena {

// One input line: "BOARD SIDE LEVEL", a board code, w or b for the side to move, a CPU
// level 0..9.
struct AnalyseRequest {
  Board board;
  int side = 0;
  int level = 0;
};

struct AnalyseLineParse {
  std::optional<AnalyseRequest> request;  // set exactly when the line is valid
  std::string error;                      // otherwise the fault, naming the field
};

AnalyseLineParse ParseAnalyseLine(std::string_view line);

// The analysis of a position as one line of JSON (no newline): "board", "side", "level",
// then "movable", "through", "pud", "checking", "guards" and "decision" (the CPU's choice at
// the line's level, its random draws from a generator seeded with seed). Dice are named by
// their cell [x, y].
std::string AnalyseLine(const AnalyseRequest& request, std::uint32_t seed = 0);

// Reads lines from `in` until its end and writes one object per line to `out`; a malformed
// line gives {"error": "line N: ..."} and the next lines are still read. Blank lines are
// skipped. Each line's decision draws from the generator seeded afresh with seed, so a line
// gives the same answer wherever it stands. Answers leave in large writes, and are flushed
// whenever no more input waits. Returns the exit status: 0, or 1 when any line failed.
int RunAnalyse(std::istream& in, std::ostream& out, std::uint32_t seed = 0);

// count lines of input for analyse from seeded self-play: each a position met in a match,
// the side to move and the level that side played at. The same seed gives the same lines.
std::string PositionLines(std::size_t count, std::uint32_t seed);

}  // namespace pk::arena
