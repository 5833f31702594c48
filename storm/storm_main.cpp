// pipkings-storm [--events N] [--seed S] [--save-folder DIR | --no-save-folder] [--quiet]: the
// whole game under a seeded storm of random input on the headless backend. Prints what it did
// and exits non-zero when a rule of the board grid or the save file broke.

#include <cstdlib>
#include <iostream>
#include <string>

#include "storm/storm.hpp"

namespace {

int Usage() {
  std::cerr << "usage: pipkings-storm [--events N] [--seed S] [--save-folder DIR | --no-save-folder] [--quiet]\n";
  return 2;
}

bool ParseCount(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (!text[0] || *end || text[0] == '-') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pk::StormOptions options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--events" && hasValue) {
      if (!ParseCount(argv[++i], options.events)) return Usage();
    } else if (arg == "--seed" && hasValue) {
      if (!ParseCount(argv[++i], options.seed)) return Usage();
    } else if (arg == "--save-folder" && hasValue) {
      options.saveFolder = argv[++i];
    } else if (arg == "--no-save-folder") {
      options.noSaveFolder = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      return Usage();
    }
  }
  if (!quiet) options.progress = [](const std::string& line) { std::cerr << line << std::endl; };
  const pk::StormReport report = pk::RunStorm(options);
  std::cout << pk::FormatReport(report);
  return report.violations == 0 ? 0 : 1;
}
