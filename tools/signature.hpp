#pragma once
// `pipkings-arena bench`: the behaviour signature. Two digests that change exactly when what
// the rules or the computer do changes, whatever the machine:
//
// - analysis: SHA-256 of `pipkings-arena positions --count 6000 --seed 1 | pipkings-arena
//   analyse`, the rules' view and the computer's decision at every level of play met in
//   seeded self-play;
// - self-play: SHA-256 of every step of SELF_PLAY_MATCHES matches of level 9 against level 9
//   (seeds 1, 2, ...) as the match state applies them, and of each match's outcome.
//
// tools/tests/CMakeLists.txt records both; a commit that changes them says so there.

#include <cstdint>
#include <string>

#include "tools/commands.hpp"

namespace pk::arena {

constexpr std::size_t SIGNATURE_POSITIONS = 6000;
constexpr std::uint32_t SIGNATURE_SEED = 1;
constexpr int SELF_PLAY_MATCHES = 1000;
constexpr int SELF_PLAY_LEVEL = 9;

struct Signature {
  std::string analysis;  // 64 hex digits
  std::string selfPlay;  // 64 hex digits
  long selfPlaySteps = 0;
  double analysisSeconds = 0, selfPlaySeconds = 0;
};

Signature ComputeSignature();

int RunBenchCommand(const CommandArgs& args, CommandIo io);

}  // namespace pk::arena
