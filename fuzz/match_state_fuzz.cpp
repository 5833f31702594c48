// Match states from a store shared by processes: any text must be either refused with a
// printable message or read as a state whose own text reads back as itself, and the rules must
// hold on whatever was read: every choice is refused, changing nothing, or applied, leaving a
// sound board and a state that reads back too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "rules/match_state.hpp"

namespace {

using pk::GridPos;
using pk::MatchState;

void CheckBoard(const MatchState& m) {
  int count[pk::PLAYER_MAX] = {0, 0};
  for (int x = 0; x < pk::TILE_X; ++x)
    for (int y = 0; y < pk::TILE_Y; ++y) {
      const pk::Unit* die = m.units()[x][y];
      if (die == nullptr) continue;
      PK_FUZZ_CHECK(die->Pos == (GridPos{x, y}), "die on (%d, %d) has Pos (%d, %d)", x, y,
                    die->Pos.x, die->Pos.y);
      PK_FUZZ_CHECK(die->Type == 0 || die->Type == 1, "die on (%d, %d) of side %d", x, y,
                    die->Type);
      PK_FUZZ_CHECK(die->GetUnitValue() >= 1 && die->GetUnitValue() <= 6,
                    "die on (%d, %d) shows %d", x, y, die->GetUnitValue());
      ++count[die->Type];
    }
  PK_FUZZ_CHECK(count[0] <= pk::SIDE_UNIT_MAX && count[1] <= pk::SIDE_UNIT_MAX,
                "%d white and %d black dice", count[0], count[1]);
}

// The state's text reads back as the same text.
void CheckReadsBack(const MatchState& m) {
  const std::string text = pk::FormatMatchState(m);
  const pk::MatchStateParse again = pk::ParseMatchState(text);
  PK_FUZZ_CHECK(again.state.has_value(), "own text '%s' refused: %s", text.c_str(),
                again.error.c_str());
  PK_FUZZ_CHECK(pk::FormatMatchState(*again.state) == text, "text not stable: '%s'", text.c_str());
  PK_FUZZ_CHECK(again.state->phase() == m.phase() && again.state->Winner() == m.Winner(),
                "'%s' reads back in another phase or with another winner", text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pk::MatchStateParse parsed = pk::ParseMatchState(text);
  PK_FUZZ_CHECK(parsed.state.has_value() == parsed.error.empty(),
                "a state and an error at once, or neither: '%s'", parsed.error.c_str());
  if (!parsed.state) {
    // The message goes to logs: nothing of the input may reach them raw.
    for (const char c : parsed.error)
      PK_FUZZ_CHECK(c >= 0x20 && c < 0x7f, "byte 0x%02x in the message",
                    static_cast<unsigned char>(c));
    return 0;
  }
  const MatchState& m = *parsed.state;
  CheckBoard(m);
  CheckReadsBack(m);

  const std::string before = pk::FormatMatchState(m);
  for (int from = 0; from < pk::TILE_X * pk::TILE_Y; ++from)
    for (int to = 0; to < pk::TILE_X * pk::TILE_Y; ++to) {
      const pk::MatchChoice choice{{from / pk::TILE_Y, from % pk::TILE_Y},
                                   {to / pk::TILE_Y, to % pk::TILE_Y}};
      if (m.Check(choice) != pk::StepRefusal::None) continue;
      MatchState next = m;
      pk::Random random(static_cast<std::uint32_t>(from * 25 + to));
      const pk::StepResult r = next.Apply(choice, random);
      PK_FUZZ_CHECK(r.step.has_value(), "Check accepted what Apply refused: %s",
                    pk::RefusalText(r.refusal));
      PK_FUZZ_CHECK(next.version() == m.version() + 1 && r.step->version == next.version(),
                    "the step did not bump the version once");
      PK_FUZZ_CHECK(next.phase() == pk::MatchPhase::TurnChange, "no turn change due after a step");
      CheckBoard(next);
      CheckReadsBack(next);
      next.TurnChange();
      CheckBoard(next);
      CheckReadsBack(next);
    }
  PK_FUZZ_CHECK(pk::FormatMatchState(m) == before, "trying the choices changed the state");

  MatchState changed = m;
  changed.TurnChange();
  CheckReadsBack(changed);
  return 0;
}
