/*
 * Runs the CPU's move choice for one side and streams the chosen die, its target tile and the
 * collected trace lines to the JSON writer as one object.
 */
#include "tools/analyse_decision.hpp"

#include <string_view>

#include "core/random.hpp"
#include "rules/cpu_decision.hpp"

namespace pk::arena {

void DecisionWriter::Write(AnalyseWriter& w, const Units& units, const PudAry& pud, int side,
                           int level, std::uint32_t seed) {
  trace_.clear();
  ends_.clear();
  auto keep = [this](std::string_view line) {
    trace_ += line;
    ends_.push_back(trace_.size());
  };
  Random random(seed);
  const CpuChoice c =
      DecideCpuMove(units, pud, side, side == 0 ? 1 : 0, level, random, CpuTrace::Of(keep));
  w.BeginObject();
  w.Key("die");
  if (c.die != nullptr) {
    w.Cell(c.die->Pos);
    w.Key("tile");
    w.Cell(c.tile);
  } else {
    w.Null();
    w.Key("tile");
    w.Null();
  }
  w.Key("trace");
  w.BeginArray();
  std::size_t begin = 0;
  for (const std::size_t end : ends_) {
    // Slices are cut only once the trace is complete, since appending can move its storage; ends 3
    // and 8 give lines of 3 and 5 bytes.
    w.String(std::string_view(trace_).substr(begin, end - begin));
    begin = end;
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace pk::arena
