#include "tools/commands.hpp"

#include <array>
#include <ostream>
#include <string>

#include "tools/analyse.hpp"

namespace pk::arena {
namespace {

int Analyse(const CommandArgs& args, CommandIo io) {
  if (!args.empty()) {
    io.err << "pipkings-arena analyse: takes no arguments; reads BOARD SIDE LEVEL lines\n";
    return 2;
  }
  return RunAnalyse(io.in, io.out);
}

constexpr std::array kSubcommands{
    Subcommand{"analyse", "< lines",
               "for each line BOARD SIDE LEVEL, the rules' view of the position as JSON", Analyse},
};

void PrintUsage(std::ostream& os) {
  os << "usage: pipkings-arena <command> [arguments]\n\ncommands:\n";
  for (const Subcommand& c : kSubcommands)
    os << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
}

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

int RunArena(int argc, const char* const* argv, CommandIo io) {
  if (argc < 2) {
    PrintUsage(io.err);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(io.out);
    return 0;
  }
  for (const Subcommand& c : kSubcommands) {
    if (c.name != name) continue;
    CommandArgs args;
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
    return c.run(args, io);
  }
  io.err << "pipkings-arena: unknown command '" << name << "'\n";
  PrintUsage(io.err);
  return 2;
}

}  // namespace pk::arena
