/*
 * Plays computer-vs-computer matches and collects broken rules as lines of text. RunSoak cuts the
 * match numbers into slices, one per thread; SoakMatchFor turns a number into a seed and two
 * levels, and SoakOneMatch plays that match, running the Check functions at the opening, at turn
 * changes and after moves. The Check functions append to a list and return how many faults they
 * added, and the caller puts the match's details in front of each line. Each thread fills a report
 * of its own, and Merge joins them once the threads have ended.
 */
#include "soak/soak.hpp"

#include <algorithm>
#include <thread>

#include "core/board_code.hpp"
#include "core/match_rules.hpp"
#include "rules/headless_match.hpp"

namespace pk {
namespace {

constexpr int LEVEL_COUNT = 10;

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "(" + std::to_string(...).
std::string Cell(GridPos p) {
  std::string s = std::to_string(p.x);
  s.insert(0, 1, '(');
  s += ", ";
  s += std::to_string(p.y);
  s += ')';
  return s;
}

const char* SideName(int side) { return side == 0 ? "white" : "black"; }

// SplitMix64 finaliser: neighbouring (seed, index) pairs give unrelated match seeds.
std::uint32_t MixSeed(std::uint32_t seed, std::uint64_t index) {
  // The seed takes the high 32 bits and the index is added below it, so pairs with an index under
  // 2^32 start from different values: seed 1, index 5 starts from 0x100000005 plus the constant.
  // Only the low half of the mixed value is returned, so two matches can still draw the same seed.
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) + index + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Must be called in slice order. Each part holds its own earliest lines, up to the same cap, so
// taking them in turn until the cap is reached keeps the earliest lines of the whole run.
void Merge(SoakReport& into, const SoakReport& part, std::size_t maxReported) {
  into.matchesPlayed += part.matchesPlayed;
  into.violations += part.violations;
  into.moves += part.moves;
  into.byTurnLimit += part.byTurnLimit;
  for (int side = 0; side < PLAYER_MAX; ++side) into.wins[side] += part.wins[side];
  for (const std::string& line : part.firstViolations) {
    if (into.firstViolations.size() >= maxReported) break;
    into.firstViolations.push_back(line);
  }
}

}  // namespace

SoakMatch SoakMatchFor(std::uint32_t seed, std::uint64_t index) {
  SoakMatch m;
  m.index = index;
  m.seed = MixSeed(seed, index);
  // The last digit of the index is white's level and the tens digit black's: match 237 plays level
  // 7 against level 3.
  m.levels[0] = static_cast<int>(index % LEVEL_COUNT);
  m.levels[1] = static_cast<int>(index / LEVEL_COUNT % LEVEL_COUNT);
  return m;
}

int CheckGrid(const Units& units, std::vector<std::string>& out) {
  int found = 0;
  const auto fault = [&](std::string line) {
    out.push_back(std::move(line));
    ++found;
  };
  struct Seen {
    const Unit* die;
    GridPos cell;
  };
  // One entry per cell is enough, since each cell adds at most one.
  Seen seen[TILE_X * TILE_Y];
  int seenCount = 0;
  int count[PLAYER_MAX] = {0, 0};
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* die = units[x][y];
      if (die == nullptr) continue;
      const GridPos cell{x, y};
      if (die->Pos != cell)
        fault("cell " + Cell(cell) + " holds a die whose Pos is " + Cell(die->Pos));
      for (int i = 0; i < seenCount; ++i)
        if (seen[i].die == die)
          fault("the die on " + Cell(seen[i].cell) + " also stands on " + Cell(cell));
      seen[seenCount++] = {die, cell};
      // A side outside the range must not reach `count`, which has one entry per side, so the die
      // is reported and left out of the tally.
      if (die->Type < 0 || die->Type >= PLAYER_MAX) {
        fault("the die on " + Cell(cell) + " has side " + std::to_string(die->Type));
        continue;
      }
      ++count[die->Type];
    }
  }
  for (int side = 0; side < PLAYER_MAX; ++side)
    if (count[side] > SIDE_UNIT_MAX)
      fault(std::string(SideName(side)) + " has " + std::to_string(count[side]) + " dice");
  return found;
}

int CheckTurnChange(const Units& units, int turnCount, std::vector<std::string>& out) {
  // Includes the grid check, so callers need not run both. Faces are tested only here: CheckGrid
  // accepts a die without a face from 1 to 6, as one may stand right after a move.
  int found = CheckGrid(units, out);
  for (int x = 0; x < TILE_X; ++x) {
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* die = units[x][y];
      if (die == nullptr) continue;
      const int value = die->GetUnitValue();
      if (value < 1 || value > 6) {
        out.push_back("the die on " + Cell({x, y}) + " shows " + std::to_string(value) +
                      " at a change of turn");
        ++found;
      }
    }
  }
  // The turn change that would start turn TURN_LIMIT + 1 is the last one.
  if (turnCount > TURN_LIMIT + 1) {
    out.push_back("turn count " + std::to_string(turnCount) + " passed " +
                  std::to_string(TURN_LIMIT + 1));
    ++found;
  }
  return found;
}

int CheckStateText(const MatchState& state, std::vector<std::string>& out) {
  const std::string text = FormatMatchState(state);
  const MatchStateParse read = ParseMatchState(text);
  if (!read.state) {
    out.push_back("the state's text '" + text + "' is refused: " + read.error);
    return 1;
  }
  const std::string again = FormatMatchState(*read.state);
  // Comparing the texts alone would miss a difference that the text does not show, so phase and
  // winner are compared as well.
  if (again != text || read.state->phase() != state.phase() ||
      read.state->Winner() != state.Winner()) {
    out.push_back("the state's text '" + text + "' reads back as '" + again + "'");
    return 1;
  }
  return 0;
}

int SoakOneMatch(const SoakMatch& match, SoakReport& report, std::size_t maxReported) {
  HeadlessMatch m(match.seed);
  std::vector<std::string> lines;
  int found = 0;
  // The Check calls in the argument have already filled `lines` when this body runs. The prefix is
  // built only when there are faults, and `lines` is emptied even when the report is full, or the
  // next check would report the old lines again.
  const auto check = [&](int faults, const char* when) {
    if (faults == 0) return;
    found += faults;
    const std::string where =
        "match " + std::to_string(match.index) + " (seed " + std::to_string(match.seed) +
        ", levels " + std::to_string(match.levels[0]) + " vs " + std::to_string(match.levels[1]) +
        "), turn " + std::to_string(m.turnCount()) + ", " + when + ", " +
        FormatBoardCode(m.units()) + ": ";
    for (std::string& line : lines)
      if (report.firstViolations.size() < maxReported)
        report.firstViolations.push_back(where + line);
    lines.clear();
  };

  check(CheckGrid(m.units(), lines) + CheckStateText(m.state(), lines), "opening");
  // TurnChange ends the match at the limit; the extra bound only stops a runaway match after
  // it has been reported.
  while (m.TurnChange()) {
    check(CheckTurnChange(m.units(), m.turnCount(), lines) + CheckStateText(m.state(), lines),
          "turn change");
    if (m.turnCount() > TURN_LIMIT + 1) break;
    // The level goes with the side to move, so white and black can play at different strengths in
    // one match.
    m.PlayCpuTurn(match.levels[m.nowPlayer()]);
    ++report.moves;
    check(CheckGrid(m.units(), lines), "after the move");
  }
  check(CheckTurnChange(m.units(), m.turnCount(), lines) + CheckStateText(m.state(), lines),
        "last turn change");

  // A stalled match or one without a winner adds a violation and no win, so the wins can sum to
  // less than matchesPlayed.
  const MatchOutcome outcome = m.Outcome();
  if (outcome.stalled) {
    lines.push_back("the computer kept choosing refused taps");
    check(1, "stalled");
  } else if (outcome.winner != 0 && outcome.winner != 1) {
    lines.push_back("the match ended without a winner");
    check(1, "end");
  } else {
    ++report.wins[outcome.winner];
    if (outcome.byTurnLimit) ++report.byTurnLimit;
  }
  ++report.matchesPlayed;
  report.violations += static_cast<std::uint64_t>(found);
  return found;
}

SoakReport RunSoak(const SoakOptions& options) {
  const std::uint64_t total = options.matches;
  // At least one job and no more jobs than matches: 8 jobs for 3 matches become 3, and a run of no
  // matches gets one job with an empty slice.
  const std::uint64_t jobs = std::clamp<std::uint64_t>(
      static_cast<std::uint64_t>(std::max(options.jobs, 1)), 1, std::max<std::uint64_t>(total, 1));
  // Contiguous slices, merged in order, so the report reads the same for any job count.
  std::vector<SoakReport> parts(jobs);
  const auto work = [&](std::uint64_t job) {
    // A slice ends where the next begins, so no match is skipped or played twice: 40 matches in 3
    // jobs give 0-12, 13-25 and 26-39.
    const std::uint64_t begin = total * job / jobs, end = total * (job + 1) / jobs;
    for (std::uint64_t i = begin; i < end; ++i)
      SoakOneMatch(SoakMatchFor(options.seed, i), parts[job], options.maxReported);
  };
  if (jobs == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    // No lock is needed: each thread writes only to its own entry of `parts`, which is not
    // resized, and the entries are read after the joins.
    for (std::uint64_t job = 0; job < jobs; ++job) threads.emplace_back(work, job);
    for (std::thread& t : threads) t.join();
  }
  SoakReport report;
  for (const SoakReport& part : parts) Merge(report, part, options.maxReported);
  return report;
}

}  // namespace pk
