// Board codes from anywhere (bug reports, the arena's command line): any text must be either
// rejected with a message or read as a position whose own code reads back as the same position.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/board_code.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using pk::Board;
using pk::BoardParse;

// The grid of a parsed board is sound: every die where its Pos says, at most five a side.
void CheckGrid(const Board& board) {
  int count[pk::PLAYER_MAX] = {0, 0};
  for (int x = 0; x < pk::TILE_X; ++x) {
    for (int y = 0; y < pk::TILE_Y; ++y) {
      const pk::Unit* die = board.units()[x][y];
      if (die == nullptr) continue;
      PK_FUZZ_CHECK(die->Pos == (pk::GridPos{x, y}), "die on (%d, %d) has Pos (%d, %d)", x, y,
                    die->Pos.x, die->Pos.y);
      PK_FUZZ_CHECK(die->Type == 0 || die->Type == 1, "die on (%d, %d) of side %d", x, y,
                    die->Type);
      const int value = die->GetUnitValue();
      PK_FUZZ_CHECK(value >= 0 && value <= 6, "die on (%d, %d) shows %d", x, y, value);
      ++count[die->Type];
    }
  }
  PK_FUZZ_CHECK(count[0] <= pk::SIDE_UNIT_MAX && count[1] <= pk::SIDE_UNIT_MAX,
                "%d white and %d black dice", count[0], count[1]);
  PK_FUZZ_CHECK(board.Count(0) == count[0] && board.Count(1) == count[1], "Count disagrees");
}

void CheckSameBoard(const Board& a, const Board& b) {
  for (int x = 0; x < pk::TILE_X; ++x) {
    for (int y = 0; y < pk::TILE_Y; ++y) {
      const pk::PlainUnit* da = a.At({x, y});
      const pk::PlainUnit* db = b.At({x, y});
      PK_FUZZ_CHECK((da == nullptr) == (db == nullptr), "cell (%d, %d) filled in one only", x, y);
      if (da == nullptr) continue;
      PK_FUZZ_CHECK(da->Type == db->Type && da->GetUnitValue() == db->GetUnitValue(),
                    "cell (%d, %d): side %d value %d against side %d value %d", x, y, da->Type,
                    da->GetUnitValue(), db->Type, db->GetUnitValue());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const BoardParse parsed = pk::ParseBoardCode(code);
  PK_FUZZ_CHECK(parsed.board.has_value() == parsed.error.empty(),
                "a board and an error at once, or neither: '%s'", parsed.error.c_str());
  if (!parsed.board) return 0;

  const Board& board = *parsed.board;
  CheckGrid(board);
  const std::string formatted = pk::FormatBoardCode(board.units());
  PK_FUZZ_CHECK(formatted == board.Code(), "Code() differs from FormatBoardCode");
  // Runs of empty cells are merged, nothing else changes: the own code is never longer.
  PK_FUZZ_CHECK(formatted.size() <= code.size(), "'%s' is longer than its input",
                formatted.c_str());

  const BoardParse again = pk::ParseBoardCode(formatted);
  PK_FUZZ_CHECK(again.board.has_value(), "own code '%s' rejected: %s", formatted.c_str(),
                again.error.c_str());
  CheckGrid(*again.board);
  CheckSameBoard(board, *again.board);
  PK_FUZZ_CHECK(again.board->Code() == formatted, "code not stable: '%s' then '%s'",
                formatted.c_str(), again.board->Code().c_str());

  // A copy points at its own dice and reads the same.
  const Board copy = board;
  CheckGrid(copy);
  CheckSameBoard(board, copy);
  for (int x = 0; x < pk::TILE_X; ++x)
    for (int y = 0; y < pk::TILE_Y; ++y)
      PK_FUZZ_CHECK(copy.units()[x][y] == nullptr || copy.units()[x][y] != board.units()[x][y],
                    "the copy shares the die on (%d, %d)", x, y);
  return 0;
}
