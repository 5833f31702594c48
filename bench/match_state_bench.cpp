// The match state as a match server uses it: a step applied with its turn change, and the
// state written to and read from its text form (what a store shared by processes keeps).
//
// Corpus: the states of 200 seeded matches at level 9 against level 9, each where a side is
// about to choose, with the choice the computer made there.
// BM_MatchStateStep    a copy of the state, the choice applied and the turn change run
// BM_MatchStateFormat  FormatMatchState
// BM_MatchStateParse   ParseMatchState of the text

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rules/headless_match.hpp"
#include "rules/match_state.hpp"

namespace pk {
namespace {

struct Entry {
  MatchState state;
  MatchChoice choice;
  std::string text;
};

const std::vector<Entry>& Corpus() {
  static const std::vector<Entry> corpus = [] {
    std::vector<Entry> out;
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
      HeadlessMatch m(seed);
      while (m.TurnChange()) {
        const MatchState before = m.state();
        const std::optional<MatchStep> step = m.PlayCpuTurn(9);
        if (!step) break;
        out.push_back({before, {step->from, step->to}, FormatMatchState(before)});
      }
    }
    return out;
  }();
  return corpus;
}

void BM_MatchStateStep(benchmark::State& state) {
  const auto& corpus = Corpus();
  Random random(1);
  std::size_t i = 0;
  for (auto _ : state) {
    MatchState m = corpus[i].state;
    benchmark::DoNotOptimize(m.Apply(corpus[i].choice, random));
    benchmark::DoNotOptimize(m.TurnChange());
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("copy, Apply, TurnChange");
}
BENCHMARK(BM_MatchStateStep);

void BM_MatchStateFormat(benchmark::State& state) {
  const auto& corpus = Corpus();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatMatchState(corpus[i].state));
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchStateFormat);

void BM_MatchStateParse(benchmark::State& state) {
  const auto& corpus = Corpus();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseMatchState(corpus[i].text));
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchStateParse);

}  // namespace
}  // namespace pk
