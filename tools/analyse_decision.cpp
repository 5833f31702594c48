#include "tools/analyse_decision.hpp"

#include "core/random.hpp"
#include "match/cpu/cpu_decision.hpp"

namespace pk::arena {

nlohmann::ordered_json DecisionObject(const Units& units, const PudAry& pud, int side, int level,
                                      std::uint32_t seed) {
  using Json = nlohmann::ordered_json;
  Random random(seed);
  CpuTraceLines lines;
  const CpuChoice c = DecideCpuMove(units, pud, side, side == 0 ? 1 : 0, level, random,
                                    lines.Trace());
  Json out = Json::object();
  if (c.die != nullptr) {
    out["die"] = Json::array({c.die->Pos.x, c.die->Pos.y});
    out["tile"] = Json::array({c.tile.x, c.tile.y});
  } else {
    out["die"] = nullptr;
    out["tile"] = nullptr;
  }
  out["trace"] = lines.lines;
  return out;
}

}  // namespace pk::arena
