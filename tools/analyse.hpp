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

// The longest input line analyse reads; a longer one is an error, whatever its length.
inline constexpr std::size_t ANALYSE_LINE_MAX = 64 * 1024;

// Reads lines from `in` until its end and writes one object per line to `out`; a malformed
// line gives {"error": "line N: ..."} (quoting at most a short excerpt of what it found) and
// the next lines are still read. A line longer than ANALYSE_LINE_MAX is such an error, naming
// its length; it is read past, never held. Blank lines are skipped. Each line's decision draws
// from the generator seeded afresh with seed, so a line gives the same answer wherever it
// stands. Answers leave in large writes, and are flushed whenever no more input waits. Returns
// the exit status: 0, or 1 when any line failed, or when the input could not be read or the
// output written (then the run stops, and `fault` says why).
int RunAnalyse(std::istream& in, std::ostream& out, std::uint32_t seed = 0,
               std::string* fault = nullptr);

// count lines of input for analyse from seeded self-play: each a position met in a match,
// the side to move and the level that side played at. The same seed gives the same lines.
// They leave as they are made, in large writes. False when `out` stopped taking them (then
// the rest are not made).
bool WritePositionLines(std::ostream& out, std::size_t count, std::uint32_t seed);
std::string PositionLines(std::size_t count, std::uint32_t seed);

// What a message quotes of a field: the field when short, else its first bytes (whole
// characters), "..." and its length.
std::string Excerpt(std::string_view field);

}  // namespace pk::arena
