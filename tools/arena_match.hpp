#pragma once
// `pipkings-arena match` and `pipkings-arena ladder`: the computer against itself, through the
// headless match (same opening, turn change, end test, turn limit and winner as the game).
//
// Match k of a run (k = 0, 1, ...) opens from the generator seeded with S + k, so a run with
// the same seed replays the same matches, and in the ladder every pair of levels meets the
// same openings.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/grid.hpp"
#include "tools/commands.hpp"

namespace pk::arena {

struct MatchStats {
  int white = 0, black = 0;  // levels
  int games = 0;
  std::uint32_t seed = 0;
  int whiteWins = 0, blackWins = 0;
  int byTurnLimit = 0;  // matches the 30-turn limit decided
  int stalled = 0;      // matches the computer could not finish (never expected)
  long totalTurns = 0;
  double seconds = 0;  // wall time of the matches alone

  double MeanTurns() const { return games > 0 ? static_cast<double>(totalTurns) / games : 0; }
  double MatchesPerSecond() const { return seconds > 0 ? games / seconds : 0; }
};

MatchStats PlayMatches(int whiteLv, int blackLv, int games, std::uint32_t seed);

constexpr int LEVEL_COUNT = 10;

// Every pair of levels a and b plays `games` matches, a taking white in the even-numbered ones
// and black in the odd-numbered ones, so that neither side's edge favours a level.
struct LadderTable {
  int games = 0;
  std::uint32_t seed = 0;
  // wins[a][b]: matches that level a won against level b (wins[a][a] counts the white wins).
  std::array<std::array<int, LEVEL_COUNT>, LEVEL_COUNT> wins{};
  int stalled = 0;
  double seconds = 0;

  double WinRate(int a, int b) const { return games > 0 ? double(wins[a][b]) / games : 0; }
  // Level a's mean win rate against the nine other levels.
  double MeanWinRate(int a) const;
};

// progress(done, total) is called after each pair.
LadderTable PlayLadder(int games, std::uint32_t seed,
                       const std::function<void(int done, int total)>& progress = {});

// The options of match, ladder and positions: "--name value" pairs and, but for positions,
// the flag --json.
struct Options {
  std::optional<long long> white, black, games, count, seed;
  bool json = false;
};
enum class OptionsOf { Match, Ladder, Positions };
// Returns an error message, or an empty string when the arguments are fine.
std::string ParseOptions(const CommandArgs& args, OptionsOf command, Options& out);

// A --seed value: a decimal 0..4294967295.
std::optional<std::uint32_t> ParseSeed(std::string_view text);

int RunMatchCommand(const CommandArgs& args, CommandIo io);
int RunLadderCommand(const CommandArgs& args, CommandIo io);

}  // namespace pk::arena
