#pragma once
// The soak run: many seeded computer-vs-computer matches through the headless match runner,
// with the board's invariants checked after every move and at every change of turn, and there
// the state's text form too (the state a store keeps between two steps).
//
//   SoakOptions o;  o.matches = 2000;  o.seed = 1;
//   SoakReport r = RunSoak(o);
//   if (r.violations != 0) ...  // r.firstViolations says where, with the match's seed and code
//
// Match i plays white at level i % 10 against black at level (i / 10) % 10, so every hundred
// matches cover each pairing of levels once; its seed is drawn from (seed, i) alone, so any
// match can be replayed by itself (SoakMatchFor).

#include <cstdint>
#include <string>
#include <vector>

#include "core/grid.hpp"
#include "core/unit.hpp"
#include "rules/match_state.hpp"

namespace pk {

struct SoakOptions {
  std::uint64_t matches = 100000;
  std::uint32_t seed = 1;
  int jobs = 1;                  // worker threads; the report does not depend on it
  std::size_t maxReported = 20;  // violation lines kept in the report
};

struct SoakMatch {
  std::uint64_t index = 0;
  std::uint32_t seed = 0;
  int levels[PLAYER_MAX] = {0, 0};  // by side: white, black
};

struct SoakReport {
  std::uint64_t matchesPlayed = 0;
  std::uint64_t violations = 0;
  std::uint64_t moves = 0;  // computer turns played, rolls included
  std::uint64_t wins[PLAYER_MAX] = {0, 0};
  std::uint64_t byTurnLimit = 0;
  std::vector<std::string> firstViolations;  // in match order, at most maxReported
};

SoakMatch SoakMatchFor(std::uint32_t seed, std::uint64_t index);

// The grid after a move: every die stands where its Pos says, no die stands in two cells, and
// each side (0 or 1 only) has at most SIDE_UNIT_MAX dice. Appends one line per fault to out
// and returns how many it found.
int CheckGrid(const Units& units, std::vector<std::string>& out);

// A change of turn: the grid as above, every die on a face (1..6), and the turn count not past
// the turn change that ends the match at the limit.
int CheckTurnChange(const Units& units, int turnCount, std::vector<std::string>& out);

// The state's text form, as a store keeps it, reads back as the same state: the same text and
// the same phase and winner. Appends a fault line to out and returns 1 when it does not.
int CheckStateText(const MatchState& state, std::vector<std::string>& out);

// Plays one match, checking as it goes, and adds it to report; up to maxReported violation
// lines are kept there, each naming the match, its seed and levels, the turn and the board
// code. Returns how many violations the match had.
int SoakOneMatch(const SoakMatch& match, SoakReport& report, std::size_t maxReported);

SoakReport RunSoak(const SoakOptions& options);

}  // namespace pk
