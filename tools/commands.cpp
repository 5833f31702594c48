/*
 * Turns the command line into a call of one subcommand and its result into an exit status.
 * RunArena answers help and version requests itself, otherwise looks the name up in a constant
 * table and passes the remaining arguments and the streams to that row's function. The same table
 * supplies the help text, so a row is enough to make a command both callable and listed. Usage
 * errors give 2, and a command that succeeded still gives 1 if its output cannot be flushed.
 */
#include "tools/commands.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "tools/analyse.hpp"
#include "tools/arena_match.hpp"
#include "tools/signature.hpp"

namespace pk::arena {
namespace {

int Analyse(const CommandArgs& args, CommandIo io) {
  // The seed starts at 0 for a call without arguments; a value that ParseSeed rejects empties it,
  // which leads to the usage message below.
  std::optional<std::uint32_t> seed = 0;
  if (args.size() == 2 && args[0] == "--seed") seed = ParseSeed(args[1]);
  if ((!args.empty() && args.size() != 2) || (args.size() == 2 && args[0] != "--seed") || !seed) {
    io.err << "pipkings-arena analyse: takes only [--seed S]; reads BOARD SIDE LEVEL lines\n";
    return 2;
  }
  std::string fault;
  const int status = RunAnalyse(io.in, io.out, *seed, &fault);
  // The status can be 1 with no fault text, when single lines failed and their errors already
  // stand in the output.
  if (!fault.empty()) io.err << "pipkings-arena analyse: " << fault << '\n';
  return status;
}

int Positions(const CommandArgs& args, CommandIo io) {
  Options o;
  if (const std::string error = ParseOptions(args, OptionsOf::Positions, o); !error.empty()) {
    io.err << "pipkings-arena positions: takes --count N (1..1000000) [--seed S]; " << error
           << '\n';
    return 2;
  }
  // An empty error message guarantees that count is set and within 1..1000000, so the cast keeps
  // its value.
  if (!WritePositionLines(io.out, static_cast<std::size_t>(*o.count),
                          static_cast<std::uint32_t>(o.seed.value_or(0)))) {
    io.err << "pipkings-arena positions: cannot write the output (" << std::strerror(errno)
           << ")\n";
    return 1;
  }
  return 0;
}

constexpr std::array kSubcommands{
    Subcommand{"analyse", "[--seed S] < lines",
               "for each line BOARD SIDE LEVEL, the rules' view of the position and the CPU's "
               "decision as JSON",
               Analyse},
    Subcommand{"positions", "--count N [--seed S]",
               "N lines BOARD SIDE LEVEL for analyse, from seeded self-play at levels drawn "
               "per match",
               Positions},
    Subcommand{"match", "--white L --black L --games N [--seed S] [--json]",
               "N matches of the CPU against itself: wins per side, turn-limit matches, "
               "mean turns, matches per second",
               RunMatchCommand},
    Subcommand{"ladder", "--games N [--seed S] [--json]",
               "every pair of levels 0..9, N matches each, as a table of win rates",
               RunLadderCommand},
    Subcommand{"bench", "",
               "the behaviour signature: digests of a fixed analysis and of fixed level-9 "
               "self-play, which change exactly when the rules or the CPU do",
               RunBenchCommand},
};

void PrintUsage(std::ostream& os) {
  os << "usage: pipkings-arena <command> [arguments]\n"
        "       pipkings-arena --help | --version\n\ncommands:\n";
  for (const Subcommand& c : kSubcommands)
    os << "  " << c.name << (c.usage.empty() ? "" : " ") << c.usage << "\n      " << c.summary
       << '\n';
}

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

int RunArena(int argc, const char* const* argv, CommandIo io) {
  // A missing command is a usage error, so the help goes to the error stream with status 2; help
  // that was asked for goes to the output with status 0.
  if (argc < 2) {
    PrintUsage(io.err);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(io.out);
    return 0;
  }
  if (name == "--version") {
    io.out << "pipkings-arena " << PIPKINGS_VERSION << '\n';
    return 0;
  }
  for (const Subcommand& c : kSubcommands) {
    if (c.name != name) continue;
    CommandArgs args;
    // The arguments are views into argv, not copies, so they hold only as long as argv does; the
    // command's name at index 1 is left out.
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
    const int status = c.run(args, io);
    // A report that did not reach its reader (a full disk, a closed pipe) is no success.
    if (status == 0 && !io.out.flush()) {
      io.err << "pipkings-arena " << name << ": cannot write the output (" << std::strerror(errno)
             << ")\n";
      return 1;
    }
    return status;
  }
  io.err << "pipkings-arena: unknown command '" << name << "'\n";
  PrintUsage(io.err);
  return 2;
}

}  // namespace pk::arena
