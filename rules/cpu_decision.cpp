#include "rules/cpu_decision.hpp"

#include <cassert>
#include <cstdint>
#include <string>

#include "core/movement.hpp"

namespace pk {
namespace {

// A set of cells as 25 bits, for the "is this tile in that list" tests of the stages.
using TileMask = std::uint32_t;

constexpr TileMask Bit(GridPos p) { return TileMask{1} << (p.x * TILE_Y + p.y); }

TileMask MaskOf(const TileList& tiles) {
  TileMask m = 0;
  for (const GridPos& t : tiles) m |= Bit(t);
  return m;
}

class Decider {
 public:
  Decider(const Units& units, const PudAry& pudAry, int nowPlayer, int nextPlayer, int cpuLv,
          Random& random, CpuTrace trace)
      : units_(units),
        pudAry_(pudAry),
        own_(pudAry[nowPlayer]),
        opp_(pudAry[nextPlayer]),
        nowPlayer_(nowPlayer),
        nextPlayer_(nextPlayer),
        cpuLv_(cpuLv),
        random_(random),
        trace_(trace),
        king_(own_.King()),
        oppKing_(opp_.King()),
        ownMovable_(MaskOf(own_.playerUnitsMovable)),
        attacked_(MaskOf(opp_.playerUnitsMovable)) {}

  CpuChoice Run() {
    if (trace_.Listening()) trace_("incpu:Lv." + std::to_string(cpuLv_));
    // The guard list is about the king; a side without one has none to guard.
    if (king_ != nullptr) guards_ = GetGuardUnits(units_, pudAry_, nowPlayer_);

    if (cpuLv_ == 0) {
      WeakMove();
      return choice_;
    }
    if (cpuLv_ == 1) {
      trace_("cpu Lv.1 randommove");
      RandomMove();
      return choice_;
    }
    if (cpuLv_ < 0 || (cpuLv_ <= 4 && random_.Range(0, 6) == 0)) {
      RandomMove();
      return choice_;
    }
    if (TakeKing() || FinishLastTwo()) return choice_;
    // With two or more kings losing one is no loss, so there is no check to answer.
    if (own_.playerKingCount == 1 && KingAttacked()) {
      AnswerCheck();
      return choice_;
    }
    if (!PlayWithoutCheck()) RandomMove();
    return choice_;
  }

 private:
  // ---- small questions ---------------------------------------------------------------------

  Unit* At(GridPos p) const { return units_[p.x][p.y]; }
  bool Attacked(GridPos p) const { return (attacked_ & Bit(p)) != 0; }
  bool Safe(GridPos p) const { return !Attacked(p); }
  bool OwnReaches(GridPos p) const { return (ownMovable_ & Bit(p)) != 0; }
  bool HoldsOpponent(GridPos p) const {
    const Unit* u = At(p);
    return u != nullptr && u->Type != nowPlayer_;
  }
  bool KingAttacked() const { return king_ != nullptr && Attacked(own_.playerKingPosition); }
  bool IsGuard(const Unit* u) const { return guards_.contains(const_cast<Unit*>(u)); }
  UnitList Movers(GridPos t) const {
    return GetMovableUnits(units_, pudAry_, nowPlayer_, t, false);
  }
  TileList Reach(const Unit& u) const { return getMovableTiles(units_, u); }
  // The computer's dice that can capture the opposing king now (or, with throughFlg, whose ring
  // holds its tile). No opposing king, no such dice.
  UnitList OwnCheckingUnits(bool throughFlg) const {
    if (oppKing_ == nullptr) return {};
    return GetCheckingUnits(units_, pudAry_, nextPlayer_, throughFlg);
  }
  int Draw(std::size_t n) { return random_.Range(0, static_cast<int>(n)); }

  bool Choose(Unit* die, GridPos tile) {
    choice_ = {die, tile};
    return true;
  }
  bool ChooseRoll(Unit* die) { return Choose(die, die->Pos); }

  // ---- the opening stages ------------------------------------------------------------------

  // Level 0: the king walks into a capture; under attack it ignores the check.
  void WeakMove() {
    trace_("cpu weakmove");
    if (KingAttacked()) {
      if (own_.playerUnits.empty()) return RandomMove();
      Unit* u = own_.playerUnits[Draw(own_.playerUnits.size())];
      const TileList reach = Reach(*u);
      if (reach.empty()) {
        ChooseRoll(u);
      } else {
        Choose(u, reach[Draw(reach.size())]);
      }
      return;
    }
    for (const GridPos& t : own_.playerKingMovable)
      if (Attacked(t)) {
        Choose(king_, t);
        return;
      }
    RandomMove();
  }

  void RandomMove() {
    trace_("cpu random move");
    Unit* u = own_.playerUnits.empty() ? king_ : own_.playerUnits[Draw(own_.playerUnits.size())];
    if (u == nullptr) {
      choice_ = {};
      return;
    }
    const TileList reach = Reach(*u);
    // A guard stays where it is: it only rolls.
    if (reach.empty() || IsGuard(u)) {
      ChooseRoll(u);
    } else {
      Choose(u, reach[Draw(reach.size())]);
    }
  }

  bool TakeKing() {
    trace_("cpu take king");
    if (opp_.playerKingCount != 1 || !OwnReaches(opp_.playerKingPosition)) return false;
    const UnitList takers = OwnCheckingUnits(false);
    if (takers.empty()) return false;
    return Choose(takers[0], opp_.playerKingPosition);
  }

  // Leaving the opponent a single die ends the match, whoever captures.
  bool FinishLastTwo() {
    if (opp_.playerUnitsCount != 2) return false;
    for (const GridPos& t : own_.playerUnitsMovable) {
      if (!HoldsOpponent(t)) continue;
      const UnitList movers = Movers(t);
      if (!movers.empty()) return Choose(movers[0], t);
    }
    return false;
  }

  // ---- answers to check --------------------------------------------------------------------

  void AnswerCheck() {
    trace_("incheck king");
    trace_("incheck king guard");
    trace_("incheck king def");
    const UnitList checkers = GetCheckingUnits(units_, pudAry_, nowPlayer_, false);
    if (checkers.size() == 1) {
      const Unit& c = *checkers[0];
      if (OwnReaches(c.Pos) ? CaptureChecker(c) : BlockCheck(c)) return;
    } else if (checkers.size() == 2) {
      if (BlockDoubleCheck(*checkers[0], *checkers[1])) return;
    }
    if (EscapeWithKing()) return;
    RollInCheck();
  }

  bool CaptureChecker(const Unit& c) {
    trace_("incheck king atkdef");
    for (Unit* m : Movers(c.Pos))
      if (!IsGuard(m)) return Choose(m, c.Pos);
    return false;
  }

  std::array<TileList, 2> RoutesToKing(const Unit& c) const {
    return getBitweenTiles(units_, c.Pos, own_.playerKingPosition, false);
  }

  // Only a checker with exactly one open route can be blocked by one die.
  bool BlockCheck(const Unit& c) {
    trace_("incheck king jammerdef");
    const std::array<TileList, 2> routes = RoutesToKing(c);
    const TileList* route = nullptr;
    if (!routes[0].empty() && routes[1].empty()) route = &routes[0];
    if (routes[0].empty() && !routes[1].empty()) route = &routes[1];
    if (route == nullptr) return false;
    for (const GridPos& p : *route) {
      if (!OwnReaches(p)) continue;
      for (Unit* m : Movers(p))
        if (m != king_ && !IsGuard(m)) return Choose(m, p);
    }
    return false;
  }

  // One die on a tile that both checkers' routes share closes both.
  bool BlockDoubleCheck(const Unit& c0, const Unit& c1) {
    const std::array<TileList, 2> r0 = RoutesToKing(c0);
    const std::array<TileList, 2> r1 = RoutesToKing(c1);
    if (!r0[0].empty() && !r0[1].empty()) {
      trace_("Check 2 unit and 2 route");
      return false;
    }
    for (const TileList& a0 : r0) {
      if (a0.empty()) continue;
      for (const TileList& b1 : r1) {
        if (b1.empty()) continue;
        for (const GridPos& a : a0)
          for (const GridPos& b : b1) {
            if (!(a == b)) continue;
            for (Unit* m : Movers(a))
              if (!IsGuard(m)) return Choose(m, a);
          }
      }
    }
    return false;
  }

  // A safe tile of the king's reach counts when some opposing non-king die has a ring tile
  // other than it. The king captures on the first such tile that holds an opposing die, else
  // goes to the last such tile.
  bool EscapeWithKing() {
    trace_("incheck king escape");
    const TileList& reach = own_.playerKingMovable;
    if (reach.empty()) return false;
    bool found = false;
    GridPos escape{};
    for (const GridPos& t : reach) {
      if (Attacked(t)) continue;
      bool usable = false;
      for (const Unit* e : opp_.playerUnits) {
        for (const GridPos& p : getUnitsThroughTile(*e)) {
          if (trace_.Listening()) {
            trace_("cpos:" + std::to_string(p.x) + "-" + std::to_string(p.y));
            trace_(p == t ? "true" : "false");
          }
          if (p == t) continue;
          usable = true;
          found = true;
          escape = t;
          if (HoldsOpponent(t)) return Choose(king_, t);
          // The remaining ring tiles can only repeat this verdict; only the log wants them.
          if (!trace_.Listening()) break;
        }
        if (usable && !trace_.Listening()) break;
      }
    }
    if (found) return Choose(king_, escape);
    return false;
  }

  void RollInCheck() {
    trace_("incheck king roll");
    // A side whose only die is its king has already lost; nothing better to do then.
    if (own_.playerUnits.empty()) return RandomMove();
    const UnitList aiming = OwnCheckingUnits(false);
    for (Unit* u : own_.playerUnits)
      if (!aiming.contains(u)) {
        ChooseRoll(u);
        return;
      }
    ChooseRoll(own_.playerUnits.back());
  }

  // ---- play without check ------------------------------------------------------------------

  bool PlayWithoutCheck() {
    trace_("nocheck king");
    if (cpuLv_ <= 2) return false;
    if (EscapeThreat()) return true;
    if (cpuLv_ >= 6 && ClearKingSide()) return true;
    if (cpuLv_ >= 8 && StepAside()) return true;
    if (cpuLv_ >= 5 && ApproachOpposingKing()) return true;
    if (cpuLv_ >= 4 && CaptureDie()) return true;
    if (cpuLv_ >= 7 && HemInOpposingKing()) return true;
    if (cpuLv_ >= 9 && CrowdOpposingKingTiles()) return true;
    if (cpuLv_ >= 9 && PrepareCheck()) return true;
    if (cpuLv_ >= 4 && GiveCheck()) return true;
    if (cpuLv_ >= 5 && RollFreeDie()) return true;
    return false;
  }

  // A threatened die that does not shield the king steps to its first safe tile.
  bool EscapeThreat() {
    trace_("nocheck king escape");
    for (Unit* u : own_.playerUnits) {
      if (IsGuard(u) || Safe(u->Pos)) continue;
      for (const GridPos& t : Reach(*u))
        if (Safe(t)) return Choose(u, t);
    }
    return false;
  }

  // A guard standing next to the king moves off to a safe tile.
  bool ClearKingSide() {
    trace_("nocheck king inc movable");
    if (king_ == nullptr) return false;
    for (const GridPos& r : getUnitsThroughTile(*king_)) {
      Unit* u = At(r);
      if (u == nullptr || u->Type != nowPlayer_ || !IsGuard(u)) continue;
      for (const GridPos& t : Reach(*u))
        if (Safe(t)) return Choose(u, t);
    }
    return false;
  }

  // Some opposing die's ring covers the king: the king steps off the first ring it meets.
  bool StepAside() {
    trace_("nocheck king stanbyescape");
    if (king_ == nullptr || GetCheckingUnits(units_, pudAry_, nowPlayer_, true).empty())
      return false;
    TileMask covered = 0;
    for (const Unit* e : opp_.playerUnits) {
      covered |= MaskOf(getUnitsThroughTile(*e));
      for (const GridPos& t : own_.playerKingMovable)
        if ((covered & Bit(t)) == 0) return Choose(king_, t);
    }
    return false;
  }

  // With kings to spare, the last king walks a free route towards the opposing king.
  bool ApproachOpposingKing() {
    trace_("nocheck king move near king");
    if (own_.playerKingCount == 1 || king_ == nullptr || oppKing_ == nullptr) return false;
    const std::array<TileList, 2> routes =
        getBitweenTiles(units_, own_.playerKingPosition, opp_.playerKingPosition, false);
    const TileMask onRoute = MaskOf(routes[0]) | MaskOf(routes[1]);
    for (const GridPos& t : own_.playerKingMovable)
      if (Safe(t) && (onRoute & Bit(t)) != 0) return Choose(king_, t);
    return false;
  }

  bool CaptureDie() {
    trace_("nocheck king attackunit");
    for (const GridPos& t : own_.playerUnitsMovable) {
      if (!HoldsOpponent(t)) continue;
      for (Unit* m : Movers(t))
        if (!IsGuard(m)) return Choose(m, t);
    }
    return false;
  }

  // A guard that is not checking goes to a safe tile from which it would next reach one of the
  // opposing king's tiles that no die of the computer covers yet.
  bool HemInOpposingKing() {
    trace_("nocheck king incnextkingmo");
    TileList open;
    for (const GridPos& t : opp_.playerKingMovable)
      if (!OwnReaches(t)) open.push_back(t);
    if (open.empty()) return false;
    const UnitList checking = OwnCheckingUnits(false);

    // The dice that may take part, each with its reach, worked out once for every target tile.
    struct Mover {
      Unit* die;
      int value;
      TileList reach;
    };
    std::array<Mover, SIDE_UNIT_MAX> movers{};
    std::size_t count = 0;
    for (Unit* u : own_.playerUnits) {
      if (!IsGuard(u) || checking.contains(u)) continue;
      if (count == movers.size()) break;  // a side never has more dice than it started with
      movers[count++] = {u, u->GetUnitValue(), Reach(*u)};
    }
    for (const GridPos& t : open)
      for (std::size_t i = 0; i < count; ++i) {
        const Mover& mv = movers[i];
        for (const GridPos& m : mv.reach)
          if (Safe(m) && IsMovableTile(units_, m, mv.value, mv.die->Type, t))
            return Choose(mv.die, m);
      }
    return false;
  }

  // Put a second die next to the opposing king where two of the computer's dice reach.
  bool CrowdOpposingKingTiles() {
    trace_("nocheck king attackunit");
    for (const GridPos& t : opp_.playerKingMovable) {
      if (!OwnReaches(t)) continue;
      const UnitList movers = Movers(t);
      if (movers.size() < 2) continue;
      for (Unit* m : movers)
        if (!IsGuard(m)) return Choose(m, t);
    }
    return false;
  }

  // A free die that is not yet checking goes to a safe tile from which its second move would
  // capture the opposing king.
  bool PrepareCheck() {
    trace_("nocheck king checkstandby");
    if (oppKing_ == nullptr) return false;
    const GridPos k = opp_.playerKingPosition;
    const UnitList checking = OwnCheckingUnits(false);
    for (Unit* u : own_.playerUnits) {
      if (IsGuard(u) || checking.contains(u)) continue;
      const int v = u->GetUnitValue();
      for (const GridPos& m : Reach(*u)) {
        if (!Safe(m)) continue;
        for (const GridPos& q : getMovableTiles(units_, m, v, u->Type))
          if (IsMovableTile(units_, q, v, u->Type, k)) return Choose(u, m);
      }
    }
    return false;
  }

  bool GiveCheck() {
    trace_("nocheck king check");
    if (oppKing_ == nullptr) return false;
    const GridPos k = opp_.playerKingPosition;
    for (Unit* u : own_.playerUnits) {
      if (!IsGuard(u)) continue;
      const int v = u->GetUnitValue();
      for (const GridPos& m : Reach(*u))
        if (Safe(m) && IsMovableTile(units_, m, v, u->Type, k)) return Choose(u, m);
    }
    return false;
  }

  // Roll any die, as long as one of them is not already lined up on the opposing king.
  bool RollFreeDie() {
    trace_("nocheck king roll");
    const UnitList aiming = OwnCheckingUnits(true);
    bool anyFree = false;
    for (Unit* u : own_.playerUnits)
      if (!aiming.contains(u)) anyFree = true;
    if (!anyFree) return false;
    return ChooseRoll(own_.playerUnits[Draw(own_.playerUnits.size())]);
  }

  const Units& units_;
  const PudAry& pudAry_;
  const PlayerUnitData& own_;
  const PlayerUnitData& opp_;
  const int nowPlayer_;
  const int nextPlayer_;
  const int cpuLv_;
  Random& random_;
  const CpuTrace trace_;
  Unit* const king_;
  Unit* const oppKing_;
  const TileMask ownMovable_;  // own record's playerUnitsMovable
  const TileMask attacked_;    // opposing record's playerUnitsMovable
  UnitList guards_;
  CpuChoice choice_;
};

}  // namespace

CpuChoice DecideCpuMove(const Units& units, const PudAry& pudAry, int nowPlayer, int nextPlayer,
                        int cpuLv, Random& random, CpuTrace trace) {
  assert((nowPlayer == 0 || nowPlayer == 1) && nextPlayer == 1 - nowPlayer);
  return Decider(units, pudAry, nowPlayer, nextPlayer, cpuLv, random, trace).Run();
}

CpuChoice DecideCpuMove(const MatchState& match, int cpuLv, Random& random, CpuTrace trace) {
  return DecideCpuMove(match.units(), match.pudAry(), match.nowPlayer(), match.nextPlayer(), cpuLv,
                       random, trace);
}

}  // namespace pk
