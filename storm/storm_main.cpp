// pipkings-storm [--events N] [--seed S] [--save-folder DIR | --no-save-folder]
//                [--processes N] [--quiet]: the whole game under a seeded storm of random input
// on the headless backend. Prints what it did and exits non-zero when a rule of the board grid
// or the save file broke, or when it could not run (a save folder it cannot make, say).

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/scratch_folder.hpp"
#include "storm/storm.hpp"

namespace {

constexpr const char* USAGE =
    "usage: pipkings-storm [--events N] [--seed S] [--save-folder DIR | --no-save-folder] "
    "[--processes N] [--quiet]\n";
constexpr std::uint64_t PROCESSES_MAX = 16;

int Usage() {
  std::cerr << USAGE;
  return 2;
}

bool ParseCount(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (!text[0] || *end || text[0] == '-') return false;
  out = v;
  return true;
}

int Run(pk::StormOptions options, std::uint64_t processes) {
  if (processes == 1) {
    const pk::StormReport report = pk::RunStorm(options);
    std::cout << pk::FormatReport(report);
    return report.violations == 0 ? 0 : 1;
  }
  // The storms share one folder: the one named, else one of their own for this run.
  std::optional<pk::ScratchFolder> scratch;
  if (options.saveFolder.empty())
    options.saveFolder = scratch.emplace("pk-storm-shared").path();
  else
    std::filesystem::create_directories(options.saveFolder);
  const pk::SharedStormReport report = pk::RunSharedStorms(options, static_cast<int>(processes));
  std::cout << pk::FormatReport(report);
  return report.violations == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  pk::StormOptions options;
  std::uint64_t processes = 1;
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
    } else if (arg == "--processes" && hasValue) {
      if (!ParseCount(argv[++i], processes) || processes < 1 || processes > PROCESSES_MAX)
        return Usage();
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      return Usage();
    }
  }
  if (options.noSaveFolder && (!options.saveFolder.empty() || processes > 1)) return Usage();
  if (!quiet) options.progress = [](const std::string& line) { std::cerr << line << std::endl; };
  try {
    return Run(std::move(options), processes);
  } catch (const std::filesystem::filesystem_error& e) {
    // A folder it cannot make or read: said as the system says it.
    std::cerr << "pipkings-storm: " << e.code().message() << ": " << e.path1().string() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "pipkings-storm: " << e.what() << '\n';
  }
  return 1;
}
