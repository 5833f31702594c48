// pipkings-soak: seeded computer-vs-computer matches at every pairing of levels, with the
// board's invariants checked after every move. Exit status 1 on any violation, 2 on bad usage.
//
//   pipkings-soak [--matches N] [--seed S] [--jobs J]

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "soak/soak.hpp"

namespace {

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  // The whole text must be one number that fits the type. "12x" stops early, an empty text has no
  // digits, and 4294967296 is out of range for the 32-bit seed; each is refused.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pipkings-soak [--matches N] [--seed S] [--jobs J]\n"
               "  N matches (default 100000), seed S (default 1), J threads (default: all)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pk::SoakOptions options;
  // hardware_concurrency may return 0 when the number is unknown, and the run needs at least one
  // thread.
  options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Each option takes a value, so arguments are read in pairs and a name left alone at the end
    // is bad usage. When an option is repeated, the last value counts.
    if (i + 1 >= argc) return Usage();
    const std::string_view value = argv[++i];
    // Stays false for an unknown option name, so that ends in the usage text just as a bad value
    // does.
    bool ok = false;
    if (arg == "--matches")
      ok = ParseNumber(value, options.matches);
    else if (arg == "--seed")
      ok = ParseNumber(value, options.seed);
    else if (arg == "--jobs")
      ok = ParseNumber(value, options.jobs) && options.jobs > 0;
    if (!ok) return Usage();
  }

  // A steady clock, so a change of the system time during a long run cannot distort the rate.
  const auto start = std::chrono::steady_clock::now();
  const pk::SoakReport r = pk::RunSoak(options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (const std::string& line : r.firstViolations) std::printf("violation: %s\n", line.c_str());
  std::printf("matches played: %llu\n", static_cast<unsigned long long>(r.matchesPlayed));
  std::printf("violations: %llu\n", static_cast<unsigned long long>(r.violations));
  std::printf("moves: %llu, white wins: %llu, black wins: %llu, decided at the turn limit: %llu\n",
              static_cast<unsigned long long>(r.moves), static_cast<unsigned long long>(r.wins[0]),
              static_cast<unsigned long long>(r.wins[1]),
              static_cast<unsigned long long>(r.byTurnLimit));
  // This is the number of jobs asked for; RunSoak starts fewer threads when there are fewer
  // matches than jobs.
  std::printf("seed %u, %d jobs, %.1f s (%.0f matches/s)\n", options.seed, options.jobs, seconds,
              seconds > 0 ? static_cast<double>(r.matchesPlayed) / seconds : 0.0);
  return r.violations == 0 ? 0 : 1;
}
