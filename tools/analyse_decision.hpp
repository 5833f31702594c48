#pragma once
// The "decision" field of `pipkings-arena analyse`: what the computer would play.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/analysis.hpp"

namespace pk::arena {

// {"die": [x, y], "tile": [x, y], "trace": [lines up to the choice]} for side to move at
// level, with records fresh from UpdateUnitState and the random draws from a generator
// seeded with seed (die and tile are null when the side has no die).
nlohmann::ordered_json DecisionObject(const Units& units, const PudAry& pud, int side, int level,
                                      std::uint32_t seed);

}  // namespace pk::arena
