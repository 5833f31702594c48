#pragma once
// The computer's turn: which die to take and which tile to tap.
//
//   CpuChoice c = DecideCpuMove(units, pudAry, nowPlayer, nextPlayer, cpuLv, random, trace);
//
// - units: the live grid; pudAry: the records of the last turn change (UpdateUnitState), not
//   rebuilt since. Neither is changed.
// - nowPlayer: the computer's side; nextPlayer: the other side.
// - cpuLv: 0..9. Level 0 plays the weak move, 1 random moves, 2..9 the stage chain (levels
//   above 9 play every stage, below 0 random moves).
// - random: the match's one shared generator; the decision draws from it at the points the
//   game fixes (one-in-six random turns at levels 2..4, the random move, the free roll).
// - trace: the developer log lines, in order, up to the choice.
//
// The answer is a die of nowPlayer and a tile: the die's own tile means "roll it", any other
// tile is one of its getMovableTiles (a move, capturing what stands there). The director
// carries it out as a tap: selectUnit = die, SelectUnit(true), then tapTile(tiles[tile]).
//
// The position must be one in which the match goes on (both sides have a king and more than
// one die); then the answer is always a legal move or an allowed roll. die is nullptr only
// when nowPlayer has no die at all.
//
// No heap allocation; everything lives in inline lists on the stack.

#include "core/analysis.hpp"
#include "core/grid.hpp"
#include "core/random.hpp"
#include "core/unit.hpp"
#include "rules/cpu_trace.hpp"
#include "rules/match_state.hpp"

namespace pk {

struct CpuChoice {
  Unit* die = nullptr;
  GridPos tile{};

  bool IsRoll() const { return die != nullptr && die->Pos == tile; }
};

CpuChoice DecideCpuMove(const Units& units, const PudAry& pudAry, int nowPlayer, int nextPlayer,
                        int cpuLv, Random& random, CpuTrace trace = {});

// The same for the side to move of a match that awaits its choice; the die is one of the
// match's own, and {die->Pos, tile} is the choice to apply.
CpuChoice DecideCpuMove(const MatchState& match, int cpuLv, Random& random, CpuTrace trace = {});

}  // namespace pk
