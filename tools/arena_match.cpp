/*
 * Plays computer-against-computer matches and reports them, either for one pairing or as a table
 * over all pairs of levels. A command parses its arguments into Options, hands the checked numbers
 * to PlayMatches or PlayLadder, and prints the returned tallies as text or as one JSON object.
 * Both loops open match k from seed + k and leave stalled matches out of the wins, though the
 * rates still divide by all games. The exit status is 2 for bad arguments, 1 when a match stalled
 * and 0 otherwise.
 */
#include "tools/arena_match.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "rules/headless_match.hpp"

namespace pk::arena {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort the figure.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A whole decimal number and nothing else, as the options take them.
std::optional<long long> ParseNumber(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so the end test rejects "12x"; empty
  // text, a leading plus or space and a value beyond long long come back as an error code.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The fixed width of five keeps the table columns aligned: 0.5 becomes " 50.0" and 1 becomes
// "100.0".
std::string Percent(double rate) {
  char text[16];
  std::snprintf(text, sizeof text, "%5.1f", rate * 100.0);
  return text;
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// The loop only stores values, and required options and ranges are checked after it, so a repeated
// option counts with its last value. On an error, out may already hold the options read before it.
std::string ParseOptions(const CommandArgs& args, OptionsOf command, Options& out) {
  const bool levels = command == OptionsOf::Match;
  const bool positions = command == OptionsOf::Positions;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = args[i];
    if (!positions && name == "--json") {
      out.json = true;
      continue;
    }
    // The slot stays null for an option this command does not take, so --white is an unknown
    // argument to ladder.
    std::optional<long long>* slot = nullptr;
    if (!positions && name == "--games") slot = &out.games;
    if (positions && name == "--count") slot = &out.count;
    if (name == "--seed") slot = &out.seed;
    if (levels && name == "--white") slot = &out.white;
    if (levels && name == "--black") slot = &out.black;
    if (slot == nullptr) return "unknown argument '" + std::string(name) + "'";
    if (i + 1 >= args.size()) return std::string(name) + " needs a value";
    // The next argument is taken as the value whatever it looks like, so "--games --json" is
    // reported as not a number.
    const std::optional<long long> value = ParseNumber(args[++i]);
    if (!value) return std::string(name) + ": not a number: '" + std::string(args[i]) + "'";
    *slot = value;
  }
  if (levels) {
    for (const auto& [name, value] : {std::pair{"--white", out.white}, {"--black", out.black}}) {
      if (!value) return std::string(name) + " L is required";
      if (*value < 0 || *value > 9) return std::string(name) + ": level must be 0..9";
    }
  }
  if (positions) {
    if (!out.count) return "--count N is required";
    if (*out.count < 1 || *out.count > 1000000) return "--count: must be 1..1000000";
  } else {
    if (!out.games) return "--games N is required";
    // The upper bound also keeps the callers' later cast to int lossless.
    if (*out.games < 1 || *out.games > 100000000) return "--games: must be 1..100000000";
  }
  if (out.seed && (*out.seed < 0 || *out.seed > 0xFFFFFFFFll))
    return "--seed: must be 0..4294967295";
  return "";
}

std::optional<std::uint32_t> ParseSeed(std::string_view text) {
  const std::optional<long long> value = ParseNumber(text);
  if (!value || *value < 0 || *value > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The result depends only on the levels, the count and the seed, except for the measured seconds.
MatchStats PlayMatches(int whiteLv, int blackLv, int games, std::uint32_t seed) {
  MatchStats s;
  s.white = whiteLv;
  s.black = blackLv;
  s.games = games;
  s.seed = seed;
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < games; ++k) {
    // The sum is unsigned and wraps, so with seed 4294967295 match 1 opens from 0.
    HeadlessMatch m(seed + static_cast<std::uint32_t>(k));
    const MatchOutcome o = m.Run({whiteLv, blackLv});
    // A stalled match adds neither a win nor turns but stays in games: with 10 games and one
    // stall, the two win counts add up to 9.
    if (o.stalled) {
      ++s.stalled;
      continue;
    }
    (o.winner == 0 ? s.whiteWins : s.blackWins) += 1;
    if (o.byTurnLimit) ++s.byTurnLimit;
    s.totalTurns += o.turns;
  }
  s.seconds = SecondsSince(start);
  return s;
}

// The diagonal is left out because it holds white's win rate at equal levels, not a result against
// another level; hence the division by 9.
double LadderTable::MeanWinRate(int a) const {
  double sum = 0;
  for (int b = 0; b < LEVEL_COUNT; ++b)
    if (b != a) sum += WinRate(a, b);
  return sum / (LEVEL_COUNT - 1);
}

LadderTable PlayLadder(int games, std::uint32_t seed,
                       const std::function<void(int, int)>& progress) {
  LadderTable t;
  t.games = games;
  t.seed = seed;
  // With ten levels this is 10 * 11 / 2 = 55 pairs, the diagonal included, matching the inner loop
  // that starts at b = a.
  const int total = LEVEL_COUNT * (LEVEL_COUNT + 1) / 2;
  int done = 0;
  const Clock::time_point start = Clock::now();
  for (int a = 0; a < LEVEL_COUNT; ++a) {
    for (int b = a; b < LEVEL_COUNT; ++b) {
      for (int k = 0; k < games; ++k) {
        // An odd number of games gives level a one more match as white: of 3 games it has k = 0
        // and k = 2.
        const bool aWhite = k % 2 == 0;
        HeadlessMatch m(seed + static_cast<std::uint32_t>(k));
        const MatchOutcome o = aWhite ? m.Run({a, b}) : m.Run({b, a});
        if (o.stalled) {
          ++t.stalled;
          continue;
        }
        if (a == b) {
          // Black's wins at equal levels are not stored; they are what remains of games after the
          // white wins and the stalled matches.
          if (o.winner == 0) ++t.wins[a][a];
        } else {
          // Winner 0 is white, so level a won when "white won" and "a was white" agree; a black
          // win with a as black compares false with false and counts for a.
          const bool aWon = (o.winner == 0) == aWhite;
          ++(aWon ? t.wins[a][b] : t.wins[b][a]);
        }
      }
      if (progress) progress(++done, total);
    }
  }
  t.seconds = SecondsSince(start);
  return t;
}

int RunMatchCommand(const CommandArgs& args, CommandIo io) {
  Options o;
  const std::string error = ParseOptions(args, OptionsOf::Match, o);
  if (!error.empty()) {
    io.err << "pipkings-arena match: " << error
           << "\nusage: pipkings-arena match --white L --black L --games N [--seed S] [--json]\n";
    return 2;
  }
  // ParseOptions has required and range-checked both levels and the count, so they can be
  // dereferenced here; only the seed may be absent, and then it is 0.
  const MatchStats s =
      PlayMatches(static_cast<int>(*o.white), static_cast<int>(*o.black),
                  static_cast<int>(*o.games), static_cast<std::uint32_t>(o.seed.value_or(0)));
  if (o.json) {
    Json j = Json::object();
    j["white"] = s.white;
    j["black"] = s.black;
    j["games"] = s.games;
    j["seed"] = s.seed;
    j["whiteWins"] = s.whiteWins;
    j["blackWins"] = s.blackWins;
    j["turnLimit"] = s.byTurnLimit;
    j["meanTurns"] = s.MeanTurns();
    j["matchesPerSecond"] = s.MatchesPerSecond();
    j["stalled"] = s.stalled;
    io.out << j.dump() << '\n';
  } else {
    io.out << "white Lv." << s.white << " against black Lv." << s.black << ", " << s.games
           << " matches, seed " << s.seed << '\n'
           << "white wins:          " << s.whiteWins << " ("
           << Percent(double(s.whiteWins) / s.games) << " %)\n"
           << "black wins:          " << s.blackWins << " ("
           << Percent(double(s.blackWins) / s.games) << " %)\n"
           << "30-turn limit:       " << s.byTurnLimit << '\n'
           << "mean turns:          " << Fixed(s.MeanTurns(), 2) << '\n'
           << "matches per second:  " << Fixed(s.MatchesPerSecond(), 0) << '\n';
    if (s.stalled > 0) io.out << "stalled:             " << s.stalled << '\n';
  }
  io.out.flush();
  return s.stalled > 0 ? 1 : 0;
}

int RunLadderCommand(const CommandArgs& args, CommandIo io) {
  Options o;
  const std::string error = ParseOptions(args, OptionsOf::Ladder, o);
  if (!error.empty()) {
    io.err << "pipkings-arena ladder: " << error
           << "\nusage: pipkings-arena ladder --games N [--seed S] [--json]\n";
    return 2;
  }
  const LadderTable t = PlayLadder(
      static_cast<int>(*o.games), static_cast<std::uint32_t>(o.seed.value_or(0)),
      [&](int done, int total) {
        // Progress goes to the error stream so that the output holds only the report. The carriage
        // return redraws the same line, and the newline comes after the last pair.
        io.err << "\rladder: " << done << '/' << total << " pairs" << (done == total ? "\n" : "");
        io.err.flush();
      });
  if (o.json) {
    Json j = Json::object();
    j["games"] = t.games;
    j["seed"] = t.seed;
    // Row a, column b holds level a against level b in both wins and rates, so each pair appears
    // twice, once from either side.
    Json levels = Json::array(), wins = Json::array(), rates = Json::array(), mean = Json::array();
    for (int a = 0; a < LEVEL_COUNT; ++a) {
      levels.push_back(a);
      Json w = Json::array(), r = Json::array();
      for (int b = 0; b < LEVEL_COUNT; ++b) {
        w.push_back(t.wins[a][b]);
        r.push_back(t.WinRate(a, b));
      }
      wins.push_back(std::move(w));
      rates.push_back(std::move(r));
      mean.push_back(t.MeanWinRate(a));
    }
    j["levels"] = std::move(levels);
    j["wins"] = std::move(wins);
    j["winRate"] = std::move(rates);
    j["meanWinRate"] = std::move(mean);
    j["stalled"] = t.stalled;
    j["seconds"] = t.seconds;
    io.out << j.dump() << '\n';
  } else {
    io.out << "win rate (%) of the row's level against the column's, " << t.games
           << " matches a pair, seed " << t.seed << ";\n"
           << "each level plays white in half of them; on the diagonal, white's win rate\n\n"
           << "      ";
    for (int b = 0; b < LEVEL_COUNT; ++b) io.out << "  Lv." << b;
    io.out << "   mean\n";
    for (int a = 0; a < LEVEL_COUNT; ++a) {
      io.out << "Lv." << a << "  ";
      for (int b = 0; b < LEVEL_COUNT; ++b) io.out << ' ' << Percent(t.WinRate(a, b));
      io.out << "  " << Percent(t.MeanWinRate(a)) << '\n';
    }
    if (t.stalled > 0) io.out << "stalled matches: " << t.stalled << '\n';
  }
  io.out.flush();
  return t.stalled > 0 ? 1 : 0;
}

}  // namespace pk::arena
