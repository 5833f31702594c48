// `pipkings-arena analyse` over the 6,000 lines of `pipkings-arena positions --count 6000
// --seed 1` (about 8.6 MB of JSON), into a stream that only counts what it is given:
// items_per_second is lines a second, bytes_per_second the output.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include "tools/analyse.hpp"

namespace pk::arena {
namespace {

// A sink with an ordinary put area, so the analysis pays what a buffered file costs it.
class CountingBuffer : public std::streambuf {
 public:
  CountingBuffer() { setp(area_, area_ + sizeof area_); }
  std::size_t bytes() const { return bytes_ + static_cast<std::size_t>(pptr() - pbase()); }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    bytes_ += static_cast<std::size_t>(pptr() - pbase());
    setp(area_, area_ + sizeof area_);
    return 0;
  }

 private:
  char area_[1 << 16];
  std::size_t bytes_ = 0;
};

void BM_Analyse6000(benchmark::State& state) {
  const std::string lines = PositionLines(6000, 1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::istringstream in(lines);
    CountingBuffer sink;
    std::ostream out(&sink);
    benchmark::DoNotOptimize(RunAnalyse(in, out));
    bytes += sink.bytes();
  }
  state.SetItemsProcessed(state.iterations() * 6000);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["output_MB"] =
      static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Analyse6000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pk::arena
