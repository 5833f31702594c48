// The arena's match, ladder and positions commands and the decision in each analysis.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "tools/analyse.hpp"
#include "tools/arena_match.hpp"
#include "tools/commands.hpp"

namespace pk::arena {
namespace {

using Json = nlohmann::ordered_json;

struct ArenaRun {
  int status = 0;
  std::string out, err;
};

// Puts the program name in front, so the subcommand is argument 1, as in main. Unlike main's argv,
// the array has no null pointer after the last entry, so RunArena has to stop by the count; the
// missing-value cases below depend on that.
ArenaRun Arena(std::vector<const char*> argv, const std::string& input = "") {
  argv.insert(argv.begin(), "pipkings-arena");
  std::istringstream in(input);
  std::ostringstream out, err;
  ArenaRun r;
  r.status = RunArena(static_cast<int>(argv.size()), argv.data(), {in, out, err});
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(ArenaMatch, CountsEveryMatchOnceAndReplaysWithTheSameSeed) {
  const MatchStats a = PlayMatches(9, 4, 200, 11);
  // A match that ends at the turn limit still has a winner: the two win counts alone make up 200,
  // so `byTurnLimit` counts some of the same matches again and is no third outcome.
  EXPECT_EQ(a.whiteWins + a.blackWins, 200);
  EXPECT_EQ(a.stalled, 0);
  EXPECT_LE(a.byTurnLimit, 200);
  EXPECT_GT(a.MeanTurns(), 0.0);
  EXPECT_LE(a.MeanTurns(), 30.0);
  // The same levels, count and seed must replay the same matches; the turn total shows differences
  // that equal win counts would hide.
  const MatchStats b = PlayMatches(9, 4, 200, 11);
  EXPECT_EQ(a.whiteWins, b.whiteWins);
  EXPECT_EQ(a.byTurnLimit, b.byTurnLimit);
  EXPECT_EQ(a.totalTurns, b.totalTurns);
}

TEST(ArenaMatch, JsonCarriesTheFigures) {
  const ArenaRun r =
      Arena({"match", "--white", "9", "--black", "0", "--games", "50", "--seed", "3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["white"], 9);
  EXPECT_EQ(j["black"], 0);
  EXPECT_EQ(j["games"], 50);
  EXPECT_EQ(j["seed"], 3);
  EXPECT_EQ(j["whiteWins"].get<int>() + j["blackWins"].get<int>(), 50);
  EXPECT_TRUE(j.contains("turnLimit"));
  EXPECT_TRUE(j.contains("meanTurns"));
  // Speed depends on the machine, so only its sign is checked.
  EXPECT_GT(j["matchesPerSecond"].get<double>(), 0.0);
  // The strongest level beats the weakest nearly always.
  EXPECT_GT(j["whiteWins"].get<int>(), 40);
}

TEST(ArenaMatch, TextNamesEachFigure) {
  // Neither --seed nor --json is given: both may be left out, and the figures then come as
  // labelled text.
  const ArenaRun r = Arena({"match", "--white", "2", "--black", "3", "--games", "20"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* label :
       {"white wins:", "black wins:", "30-turn limit:", "mean turns:", "matches per second:"})
    EXPECT_NE(r.out.find(label), std::string::npos) << label;
}

TEST(ArenaMatch, RejectsBadArguments) {
  const std::vector<std::vector<const char*>> bad{
      {"match", "--white", "9", "--games", "5"},                   // no black
      {"match", "--white", "10", "--black", "0", "--games", "5"},  // level out of range
      {"match", "--white", "1", "--black", "0", "--games", "0"},   // no matches
      {"match", "--white", "1", "--black", "0", "--games", "x"},   // not a number
      {"match", "--white", "1", "--black", "0", "--games", "5", "--seed", "-1"},
      {"match", "--white", "1", "--black", "0", "--games"},  // missing value
      {"ladder", "--games", "5", "--white", "1"},            // not a ladder option
      {"ladder"},
      {"bench", "--games", "5"},  // a fixed signature
  };
  // Standard output has to stay empty, so that a caller reading it cannot take a usage error for a
  // result. The argument count is printed only to help find the case that failed.
  for (const auto& args : bad) {
    const ArenaRun r = Arena(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(ArenaLadder, EveryPairSharesItsMatchesAndReportsProgress) {
  int calls = 0;
  // Ten levels make 45 pairs of different levels, and ten pairs of a level with itself bring the
  // total to 55. `done` has to rise by one with each call.
  const LadderTable t = PlayLadder(6, 1, [&](int done, int total) {
    ++calls;
    EXPECT_EQ(done, calls);
    EXPECT_EQ(total, 55);
  });
  EXPECT_EQ(calls, 55);
  EXPECT_EQ(t.stalled, 0);
  // Only pairs of different levels are checked. Both cells of a pair count the same six matches,
  // so 5 wins in [a][b] mean 1 in [b][a].
  for (int a = 0; a < LEVEL_COUNT; ++a)
    for (int b = a + 1; b < LEVEL_COUNT; ++b) EXPECT_EQ(t.wins[a][b] + t.wins[b][a], 6);
  EXPECT_EQ(PlayLadder(6, 1).wins, t.wins);
}

TEST(ArenaLadder, JsonTableAndProgressOnStandardError) {
  const ArenaRun r = Arena({"ladder", "--games", "4", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = Json::parse(r.out);
  ASSERT_EQ(j["winRate"].size(), 10u);
  ASSERT_EQ(j["winRate"][0].size(), 10u);
  EXPECT_EQ(j["meanWinRate"].size(), 10u);
  // With four matches a rate is a multiple of a quarter, so a pair such as 0.75 and 0.25 adds up
  // to exactly 1.
  EXPECT_DOUBLE_EQ(j["winRate"][3][7].get<double>() + j["winRate"][7][3].get<double>(), 1.0);
  // Progress goes to standard error, which is why the whole of standard output parses as one JSON
  // document above.
  EXPECT_NE(r.err.find("55/55"), std::string::npos);
}

TEST(ArenaPositions, LinesAnalyseTakesAndTheSameSeedReplaysThem) {
  const ArenaRun r = Arena({"positions", "--count", "40", "--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_TRUE(ParseAnalyseLine(line).request) << line;
  EXPECT_EQ(count, 40);
  // The order of the options must not matter, while another seed must give other lines.
  EXPECT_EQ(Arena({"positions", "--seed", "3", "--count", "40"}).out, r.out);
  EXPECT_NE(Arena({"positions", "--count", "40", "--seed", "4"}).out, r.out);
}

TEST(ArenaPositions, RejectsBadArguments) {
  // Each case breaks one rule: 1000001 is one above the cap, and 5x must not be read as 5 with the
  // rest ignored.
  const std::vector<std::vector<const char*>> bad{
      {"positions"},                                  // no count
      {"positions", "--count"},                       // missing value
      {"positions", "--count", "0"},                  // no lines
      {"positions", "--count", "1000001"},            // more than the cap
      {"positions", "--count", "5x"},                 // not a number
      {"positions", "--count", "5", "--seed", "-1"},  // seed out of range
      {"positions", "--count", "5", "--games", "1"},  // not its option
  };
  for (const auto& args : bad) {
    const ArenaRun r = Arena(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("positions: takes --count N"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(AnalyseDecision, GivesTheCpuChoiceWithItsTrace) {
  // In check from the black 2 on (2, 0); the king captures the 4 on (0, 1).
  const ArenaRun r = Arena({"analyse"}, "4w3/5/4b1/b44/w11b22 w 5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json d = Json::parse(r.out)["decision"];
  EXPECT_EQ(d["die"], Json::parse("[0,0]"));
  // On (0,1) the king is three cells from the black 2, one more than that die moves, so the
  // capture also ends the check.
  EXPECT_EQ(d["tile"], Json::parse("[0,1]"));
  ASSERT_FALSE(d["trace"].empty());
  EXPECT_EQ(d["trace"][0], "incpu:Lv.5");
  EXPECT_EQ(d["trace"].back(), "false");
}

TEST(AnalyseDecision, TheSeedFixesTheRandomDrawsOfEveryLine) {
  // Level 1 plays random moves: the seed decides, and each line is seeded afresh.
  const std::string line = "b5b4b1b3b2/5/5/5/w5w4w1w3w2 w 1\n";
  const ArenaRun once = Arena({"analyse", "--seed", "5"}, line);
  const ArenaRun twice = Arena({"analyse", "--seed", "5"}, line + line);
  ASSERT_EQ(once.status, 0);
  std::istringstream lines(twice.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(Json::parse(first)["decision"], Json::parse(once.out)["decision"]);
  EXPECT_EQ(Json::parse(second)["decision"], Json::parse(once.out)["decision"]);

  // Another seed may land on the same move by chance, so one difference among the five is enough.
  bool differs = false;
  for (const char* seed : {"6", "7", "8", "9", "10"}) {
    const ArenaRun other = Arena({"analyse", "--seed", seed}, line);
    differs = differs || Json::parse(other.out)["decision"] != Json::parse(once.out)["decision"];
  }
  EXPECT_TRUE(differs);
}

TEST(AnalyseDecision, RejectsABadSeed) {
  // The first vector is spelled out because the list's element type is deduced from it; the bare
  // braces then convert to it. 4294967296 is 2^32, one more than 32 unsigned bits hold.
  for (const std::vector<const char*>& args : {std::vector<const char*>{"analyse", "--seed"},
                                               {"analyse", "--seed", "x"},
                                               {"analyse", "--seed", "4294967296"},
                                               {"analyse", "--speed", "1"}}) {
    const ArenaRun r = Arena(args, "b5b4b1b3b2/5/5/5/w5w4w1w3w2 w 1\n");
    EXPECT_EQ(r.status, 2);
    // A valid line is waiting on the input, so empty output shows that the arguments are rejected
    // before any line is answered.
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace pk::arena
