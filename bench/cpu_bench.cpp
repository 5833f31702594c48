// How long the computer thinks, per level, over positions from seeded self-play; how fast the
// per-turn summary is rebuilt; how many whole matches the arena plays per second.
//
// Corpus: 2,000 positions from turn 3 on, self-play at levels drawn per match (seed 2024).
// A match thinks about one position at a time, which sits in the cache; the whole corpus is
// 5 MB and does not, so the loops that cycle through positions use its first kHotSet entries.
// BM_Decision/L       mean decision time at level L, cycling through the hot set
// BM_DecisionProfile/L  one pass timing every position alone: median_ns, p99_ns, worst_ns
//                     (the label names the worst position as "code side")
// BM_DecisionWorst/L  the worst position of the profile, timed on its own
// BM_UpdateUnitState  both records rebuilt, cycling through the hot set
// BM_GetMovableTiles  every die's reach in one position, cycling through the hot set
// BM_Match9v9         whole matches at level 9 against 9, from fresh openings

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/analysis.hpp"
#include "core/movement.hpp"
#include "rules/cpu_decision.hpp"
#include "rules/headless_match.hpp"

namespace pk {
namespace {

struct CorpusEntry {
  Board board;
  PudAry pud{};
  int side = 0;
};

const std::vector<CorpusEntry>& Corpus() {
  static const std::vector<CorpusEntry> corpus = [] {
    std::vector<CorpusEntry> out;
    for (const SelfPlayPosition& p : SelfPlayPositions(2000, 2024, 3)) {
      CorpusEntry e;
      e.board = p.board;
      e.side = p.sideToMove;
      out.push_back(e);
    }
    // The records point at the entry's own dice, so rebuild them in place.
    for (CorpusEntry& e : out) UpdateUnitState(e.board.units(), e.pud);
    return out;
  }();
  return corpus;
}

constexpr std::size_t kHotSet = 64;

CpuChoice Decide(const CorpusEntry& e, int level, Random& random) {
  return DecideCpuMove(e.board.units(), e.pud, e.side, 1 - e.side, level, random);
}

void BM_Decision(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const auto& corpus = Corpus();
  Random random(1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Decide(corpus[i], level, random));
    if (++i == kHotSet) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decision)->DenseRange(0, 9);

struct Profile {
  double medianNs = 0, p99Ns = 0, worstNs = 0;
  std::size_t worst = 0;
};

// Each position alone: the best of a few timed batches, so that one interruption does not
// make a position look slow.
Profile ProfileLevel(int level) {
  using Clock = std::chrono::steady_clock;
  const auto& corpus = Corpus();
  constexpr int kBatch = 16, kTries = 5;
  Random random(1);
  std::vector<double> ns(corpus.size());
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    double best = 1e300;
    for (int t = 0; t < kTries; ++t) {
      const auto start = Clock::now();
      for (int k = 0; k < kBatch; ++k) benchmark::DoNotOptimize(Decide(corpus[i], level, random));
      const double each =
          std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kBatch;
      best = std::min(best, each);
    }
    ns[i] = best;
  }
  Profile p;
  p.worst = static_cast<std::size_t>(std::max_element(ns.begin(), ns.end()) - ns.begin());
  p.worstNs = ns[p.worst];
  std::vector<double> sorted = ns;
  std::sort(sorted.begin(), sorted.end());
  p.medianNs = sorted[sorted.size() / 2];
  p.p99Ns = sorted[sorted.size() * 99 / 100];
  return p;
}

const Profile& LevelProfile(int level) {
  static std::vector<Profile> profiles(10);
  static std::vector<bool> done(10, false);
  if (!done[level]) {
    profiles[level] = ProfileLevel(level);
    done[level] = true;
  }
  return profiles[level];
}

void BM_DecisionProfile(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Profile p;
  for (auto _ : state) p = ProfileLevel(level);
  state.counters["median_ns"] = p.medianNs;
  state.counters["p99_ns"] = p.p99Ns;
  state.counters["worst_ns"] = p.worstNs;
  const CorpusEntry& w = Corpus()[p.worst];
  state.SetLabel(w.board.Code() + (w.side == 0 ? " w" : " b"));
}
BENCHMARK(BM_DecisionProfile)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecisionWorst(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const CorpusEntry& w = Corpus()[LevelProfile(level).worst];
  Random random(1);
  for (auto _ : state) benchmark::DoNotOptimize(Decide(w, level, random));
  state.SetLabel(w.board.Code() + (w.side == 0 ? " w" : " b"));
}
BENCHMARK(BM_DecisionWorst)->DenseRange(0, 9);

void BM_UpdateUnitState(benchmark::State& state) {
  const auto& corpus = Corpus();
  PudAry pud{};
  std::size_t i = 0;
  for (auto _ : state) {
    UpdateUnitState(corpus[i].board.units(), pud);
    benchmark::DoNotOptimize(pud);
    if (++i == kHotSet) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateUnitState);

void BM_GetMovableTiles(benchmark::State& state) {
  const auto& corpus = Corpus();
  std::size_t i = 0;
  for (auto _ : state) {
    for (const auto& column : corpus[i].board.units())
      for (const Unit* u : column)
        if (u != nullptr) benchmark::DoNotOptimize(getMovableTiles(corpus[i].board.units(), *u));
    if (++i == kHotSet) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("all dice of one position");
}
BENCHMARK(BM_GetMovableTiles);

void BM_Match9v9(benchmark::State& state) {
  std::uint32_t seed = 0;
  long turns = 0;
  for (auto _ : state) {
    HeadlessMatch m(seed++);
    turns += m.Run({9, 9}).turns;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["matches_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["turns_per_match"] =
      static_cast<double>(turns) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Match9v9);

}  // namespace
}  // namespace pk
