#pragma once
// What the match director plays against, so that it does not know which: a person on this
// screen (VS PLAYER), the CPU (VS CPU), or a friend far away (online, FriendSide in
// online/friend_side.hpp). The director keeps its match, its timers and its picture as they
// are; the other side only says where the match starts, whose taps choose, and which step to
// play next, with the roll's outcome when it is decided elsewhere.
//
// The director, with `other` its OtherSide:
//
//   Start:        MatchStart s = other.Start(app().random());    // playerTurn, then the board
//                 playerTurn = s.playerTurn; match = s.match;  lay the dice out from match
//   every frame:  for (const SideNotice& n : other.Update(app().Time())) ...   // online only
//   NORMAL:       if (other.TapsChoose(match)) { read taps; on a move or a roll:
//                                                 other.Chose(match, choice); }
//                 if (auto play = other.NextPlay(match, app().random())) {
//                   StepResult r = play->rolledTo ? match.Apply(play->choice, *play->rolledTo)
//                                                 : match.Apply(play->choice, app().random());
//                   animate *r.step, set the wait, nextMode = TURN_CHANGE;   // as today
//                 }
//   TURN_CHANGE:  match.TurnChange(), as today.
//   TITLE's OK:   other.Leave(); back to the title.
//
// The three, as the director's code paths are today (match/other_sides.hpp has the first two):
//   a person here  Start: playerTurnNum (RANDOM drawn), MatchState::Opening. TapsChoose:
//                  always (1P and 2P share the screen). Chose: kept; NextPlay hands it back
//                  at once with no rolledTo (the match's generator rolls). No notices.
//   the CPU        The same, but TapsChoose only on playerTurn's turns; on the CPU's turns
//                  NextPlay is DecideCpuMove (rules/cpu_decision.hpp) on the match, which the
//                  director shows as today (the die held up, then the step).
//   a friend       FriendSide: Start is the room's match; TapsChoose on this seat's turns
//                  while the link holds; Chose asks the server; NextPlay gives each step the
//                  server applied (the friend's and this player's own), with its rolledTo.
//
// A play comes only while the director's match awaits a choice, and it is legal on that
// match: the director applies it and it cannot be refused. Chose is followed by NextPlay in
// the same frame, so a local side's step is drawn and shown exactly when it always was.

#include <optional>
#include <string>
#include <vector>

#include "core/face.hpp"
#include "core/random.hpp"
#include "rules/match_state.hpp"
#include "wire/messages.hpp"

namespace pk {

enum class OtherSideKind { SameScreen, Cpu, Friend };

// How the match starts: the side this screen's person plays (1P in a two-player match) and
// the match, about to open (a turn change due) or already under way (a room's, on coming back).
struct MatchStart {
  int playerTurn = 0;
  MatchState match;
};

// The next step to play on the director's match.
struct SidePlay {
  MatchChoice choice;
  // A roll's outcome when it was decided elsewhere (the server's); unset: the match's own
  // generator draws it (MatchState::Apply(choice, random)), as a local match always has.
  std::optional<Euler> rolledTo;
};

// What happened outside the rules, for the screen to show (online only).
struct SideNotice {
  enum class Kind {
    FriendAwaited,  // nobody has joined the room yet: this player's taps wait for the friend
    FriendJoined,   // the friend came: the match can begin
    FriendAway,     // the friend's seat lost its connection (empty for 60 s, it loses)
    FriendBack,     // the friend is back
    LinkLost,       // this player's link dropped; `retryIn` s to the next try
    LinkRetrying,   // trying again
    LinkBack,       // linked again, the seat this player's
    MatchReplaced,  // the server's match (`match`) replaces the director's: show it afresh
                    // (unless it is the one the director has, once its plays are shown)
    Ended,          // the match ended (`winner`, `reason`); one the rules ended, the director's
                    // own turn change finds too: this matters for gave_up, away and expired
    Refused,        // the server refused this player's choice (`text`): choose again
    RoomGone,       // the server has no such room any more: the match cannot go on
  };
  Kind kind = Kind::FriendAway;
  double retryIn = 0;
  int winner = -1;
  wire::EndReason reason = wire::EndReason::None;
  std::optional<MatchState> match;
  std::string text;  // English, for the log

  static SideNotice Of(Kind kind) {
    SideNotice n;
    n.kind = kind;
    return n;
  }
};

class OtherSide {
 public:
  virtual ~OtherSide() = default;
  virtual OtherSideKind kind() const = 0;

  // Once, as the match scene starts; `random` is the match's generator (the side is drawn
  // before the opening, as the game always drew them).
  virtual MatchStart Start(Random& random) = 0;
  // Once a frame, in every mode, with a steady clock's seconds: what happened outside the
  // rules. A local side never has any.
  virtual std::vector<SideNotice> Update(double now) = 0;
  // Whether this screen's taps choose for the side to move on `match` now.
  virtual bool TapsChoose(const MatchState& match) const = 0;
  // This screen's person chose (a choice the rules allow on `match`).
  virtual void Chose(const MatchState& match, MatchChoice choice) = 0;
  // In NORMAL, once no wait runs: the next step to apply to `match` and show, or none yet.
  virtual std::optional<SidePlay> NextPlay(const MatchState& match, Random& random) = 0;
  // The player leaves the match (the TITLE button's dialog, OK): online, the match is given up.
  virtual void Leave() = 0;
};

}  // namespace pk
