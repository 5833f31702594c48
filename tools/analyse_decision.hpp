#pragma once
// The "decision" field of `pipkings-arena analyse`: what the computer would play.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis.hpp"
#include "tools/analyse_writer.hpp"

namespace pk::arena {

class DecisionWriter {
 public:
  // {"die": [x, y], "tile": [x, y], "trace": [lines up to the choice]} for side to move at
  // level, with records fresh from UpdateUnitState and the random draws from a generator
  // seeded with seed (die and tile are null when the side has no die).
  void Write(AnalyseWriter& w, const Units& units, const PudAry& pud, int side, int level,
             std::uint32_t seed);

 private:
  // The trace lines one after another and where each ends; the storage stays from one
  // position to the next.
  std::string trace_;
  std::vector<std::size_t> ends_;
};

}  // namespace pk::arena
