#pragma once
// The arena's subcommands. A new one is a function and a row in the table (commands.cpp).

#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

namespace pk::arena {

// Streams and the arguments after the subcommand's name.
struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

using CommandArgs = std::vector<std::string_view>;

struct Subcommand {
  std::string_view name;
  std::string_view usage;    // arguments, for the help text
  std::string_view summary;  // one line, for the help text
  int (*run)(const CommandArgs& args, CommandIo io);
};

std::span<const Subcommand> Subcommands();

// The whole command line: picks the subcommand and returns the exit status
// (2 for a usage error).
int RunArena(int argc, const char* const* argv, CommandIo io);

}  // namespace pk::arena
