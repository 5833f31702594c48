/*
 * Condenses the behaviour of the rules and the CPU into two digests, one over the analysis of
 * generated positions and one over the steps of self-play matches. Each part writes its text
 * through a stream into its own Sha256Buffer, so nothing but the digest, the step count and the
 * time is kept. Seeds, counts and level are constants, which makes the digests comparable between
 * runs.
 */
#include "tools/signature.hpp"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "rules/headless_match.hpp"
#include "tools/analyse.hpp"
#include "tools/sha256.hpp"

namespace pk::arena {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One line a step: turn, side, from, to, face and orientation after it, capture.
void WriteStep(std::ostream& out, int turn, const MatchStep& s) {
  out << turn << ' ' << s.side << ' ' << s.from.x << s.from.y << ' ' << s.to.x << s.to.y << ' '
      << s.value << ' ' << s.orientation.x << ',' << s.orientation.y << ',' << s.orientation.z
      << (s.capture ? " x\n" : "\n");
}

}  // namespace

Signature ComputeSignature() {
  Signature sig;

  // The first timing covers making the positions as well as analysing them.
  Clock::time_point start = Clock::now();
  {
    std::istringstream positions(PositionLines(SIGNATURE_POSITIONS, SIGNATURE_SEED));
    Sha256Buffer digest;
    std::ostream out(&digest);
    RunAnalyse(positions, out);
    out.flush();
    sig.analysis = digest.Finish();
  }
  sig.analysisSeconds = SecondsSince(start);

  start = Clock::now();
  {
    Sha256Buffer digest;
    std::ostream out(&digest);
    for (int k = 1; k <= SELF_PLAY_MATCHES; ++k) {
      HeadlessMatch m(static_cast<std::uint32_t>(k));
      // TurnChange comes before each turn and ends the match when it returns false.
      while (m.TurnChange()) {
        const std::optional<MatchStep> step = m.PlayCpuTurn(SELF_PLAY_LEVEL);
        // A turn without a step ends the match early; its outcome is still written, so this too
        // shapes the digest.
        if (!step) break;
        WriteStep(out, m.turnCount(), *step);
        ++sig.selfPlaySteps;
      }
      const MatchOutcome o = m.Outcome();
      // The closing line marks where one match's steps end and the next one's begin.
      out << "end " << o.winner << ' ' << o.turns << (o.stalled ? " stalled\n" : "\n");
    }
    out.flush();
    sig.selfPlay = digest.Finish();
  }
  sig.selfPlaySeconds = SecondsSince(start);
  return sig;
}

int RunBenchCommand(const CommandArgs& args, CommandIo io) {
  if (!args.empty()) {
    io.err << "pipkings-arena bench: takes no arguments\nusage: pipkings-arena bench\n";
    return 2;
  }
  Signature sig;
  // Setting up a digest throws when OpenSSL cannot provide it.
  try {
    sig = ComputeSignature();
  } catch (const std::exception& e) {
    io.err << "pipkings-arena bench: " << e.what() << '\n';
    return 1;
  }
  io.out << "analysis  " << sig.analysis << "  " << SIGNATURE_POSITIONS
         << " positions of seeded self-play (seed " << SIGNATURE_SEED << "), analysed\n"
         << "self-play " << sig.selfPlay << "  " << SELF_PLAY_MATCHES << " matches of level "
         << SELF_PLAY_LEVEL << " against level " << SELF_PLAY_LEVEL << " (seeds 1 to "
         << SELF_PLAY_MATCHES << "), " << sig.selfPlaySteps << " steps\n";
  io.out.flush();
  char times[96];
  std::snprintf(times, sizeof times, "bench: analysis %.2f s, self-play %.2f s\n",
                sig.analysisSeconds, sig.selfPlaySeconds);
  // Times differ from run to run, so they go to the error stream and the output can be compared
  // byte for byte.
  io.err << times;
  return 0;
}

}  // namespace pk::arena
