#pragma once
// One player's link to a room on the match server (pipkings-server, docs/online.md): opens a
// room or joins one by its code, keeps the seat's token (in memory only: never logged, shown
// or saved), mirrors the match with wire::ApplyStep, asks for steps against its copy's
// version, gives up, and comes back by itself when the link drops: reconnects with backoff and
// resumes its seat. It gives up on the room only when the server says the room is gone.
//
//   RoomClient room(app.backend(), app.backend().PlayServerUrl());
//   room.Open(wire::FirstMove::Random);           // or room.Join("C4FK7M")
//   ... once a frame, on the frame thread:
//   for (const RoomEvent& e : room.Update(app.Time())) {
//     if (auto* s = std::get_if<RoomSeated>(&e)) ...  show s->room, the code to send
//     if (auto* p = std::get_if<StepPlayed>(&e)) ...  animate p->made
//   }
//   if (room.MayStep()) room.Step(from, to);      // comes back as a StepPlayed
//
// Everything happens on the caller's thread inside Update; nothing blocks on the network.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/grid.hpp"
#include "core/random.hpp"
#include "platform/websocket.hpp"
#include "rules/match_state.hpp"
#include "wire/messages.hpp"

namespace pk {

class Backend;

// ---- What the client tells its user, in the order it happened ---------------------------

// A seat: the room was opened (this player moves `side`; `room` is the code to send the
// friend) or joined.
struct RoomSeated {
  bool opened = true;
  std::string room;
  int side = 0;
};

// The whole state came: the copy (RoomClient::match) was replaced, on a seat's first state, on
// coming back, and when the server answered a stale or repeated step. A screen shows the
// board afresh.
struct MatchSynced {
  wire::MatchView view;
};

// A step the server applied, played on the copy (the turn change included): `step` as the
// server sent it, `made` as the machine made it (the path, the capture, the new face).
struct StepPlayed {
  wire::AppliedStep step;
  MatchStep made;
};

// The friend's seat lost its connection, or has one again. `arrived`: the friend's first
// coming (the opener's friend joined).
struct FriendPresence {
  bool present = false;
  bool arrived = false;
};

// The match is over: by the rules, given up, a seat away too long, or nobody joined in time
// (winner -1). Nothing is asked of the room after it.
struct MatchEnded {
  int winner = -1;
  wire::EndReason reason = wire::EndReason::Rules;
};

// What the client asked, as a refusal names it.
enum class RoomAsk { Open, Join, Resume, Step, GiveUp };

// The server refused what was asked; nothing changed. `text` is English, for the log.
struct RoomRefused {
  RoomAsk asked = RoomAsk::Step;
  wire::RefusalReason reason = wire::RefusalReason::Malformed;
  std::string text;
};

// The link dropped (or could not be made); the next try is `retryIn` seconds away.
struct LinkLost {
  double retryIn = 0;
  std::string why;  // for the log
};
// A new connection is being made.
struct LinkRetrying {};
// Connected again; with a seat, the seat is this player's again (a MatchSynced came first).
struct LinkBack {};
// The server says the room is gone (or the seat is another connection's): the client stops.
struct RoomGone {
  std::string why;
};

using RoomEvent = std::variant<RoomSeated, MatchSynced, StepPlayed, FriendPresence, MatchEnded,
                               RoomRefused, LinkLost, LinkRetrying, LinkBack, RoomGone>;

// ---- The client --------------------------------------------------------------------------

enum class LinkState {
  Idle,        // nothing to keep: nothing asked yet, the match over, or left
  Connecting,  // a connection is being made
  Linked,      // connected
  Waiting,     // lost: waiting to try again
  Gone,        // the room is gone; nothing more will come
};

struct RoomClientOptions {
  // Waits between tries: the first, doubled after each failed try up to the longest, each
  // shortened by up to `jitter` of it at random so that a server's players do not all come
  // back in the same instant.
  double firstRetrySeconds = 0.5;
  double longestRetrySeconds = 8;
  double jitter = 0.25;
  std::uint32_t seed = 0;  // the jitter's; 0 draws one
};

class RoomClient {
 public:
  using SocketOpener = std::function<std::unique_ptr<WebSocket>(const std::string& url)>;

  // `url`: the server's /play address (Backend::PlayServerUrl).
  RoomClient(Backend& backend, std::string url, RoomClientOptions options = {});
  RoomClient(SocketOpener open, std::string url, RoomClientOptions options = {});
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // Opens a room; FIRST, SECOND or RANDOM as the VS PLAYER side row has it. False (nothing
  // asked) while the client holds a seat or is asking already.
  bool Open(wire::FirstMove first);
  // Joins the room with this code (any case). False for a text that is no room code, and as
  // Open.
  bool Join(std::string_view code);
  // Asks for the step of the die on `from` to `to` (`to` == `from` rolls it), against the
  // copy's version. False (nothing sent) unless MayStep and the rules allow it on the copy.
  bool Step(GridPos from, GridPos to);
  // Gives the match up. Sent at once, or as soon as the seat is back. False without a seat or
  // once the match is over.
  bool GiveUp();
  // Done with the room: the link closes and nothing more is tried. The seat stays the
  // server's, empty (the friend hears this player is away).
  void Leave();

  // Once a frame, on the frame thread: `now` in seconds of any steady clock (App::Time()).
  // Takes what came, tries again when it is time, and says what happened.
  std::vector<RoomEvent> Update(double now);

  // What it knows.
  LinkState link() const { return link_; }
  bool seated() const { return seated_; }            // holds a seat of a match that goes on
  const std::string& room() const { return room_; }  // the code, once seated (kept after the end)
  int side() const { return side_; }                 // this player's side, -1 before a seat
  // The copy of the match, from the first state on. Between a StepPlayed's step and the next
  // state it is always the server's.
  const std::optional<MatchState>& match() const { return match_; }
  bool friendPresent() const { return present_[1 - (side_ < 0 ? 0 : side_)]; }
  bool friendJoined() const { return friendJoined_; }
  bool over() const { return reason_ != wire::EndReason::None; }
  int winner() const { return winner_; }
  wire::EndReason endReason() const { return reason_; }
  // Whether a step may be asked now: a seat, linked, the friend has joined, this side to move
  // on the copy, and no step of this player's is waiting for its answer.
  bool MayStep() const;

 private:
  void ForgetRoom();
  void AskIntent();
  bool Resuming() const;
  void Connect(bool retry, std::vector<RoomEvent>& out);
  void Lost(std::string why, bool atOnce, std::vector<RoomEvent>& out);
  void Gone(std::string why, std::vector<RoomEvent>& out);
  void Ask(RoomAsk ask, const wire::ClientMessage& message);
  void OnOpened(std::vector<RoomEvent>& out);
  void OnClosed(const WebSocketEvent& e, std::vector<RoomEvent>& out);
  void OnText(const std::string& text, std::vector<RoomEvent>& out);
  void OnSeated(const wire::Seated& m, std::vector<RoomEvent>& out);
  void OnState(const wire::MatchView& m, std::vector<RoomEvent>& out);
  void OnStep(const wire::AppliedStep& m, std::vector<RoomEvent>& out);
  void OnPresence(const wire::Presence& m, std::vector<RoomEvent>& out, bool fromState = false);
  void OnEnd(const wire::MatchEnd& m, std::vector<RoomEvent>& out);
  void OnRefusal(const wire::Refusal& m, std::vector<RoomEvent>& out);
  void Ended(int winner, wire::EndReason reason, std::vector<RoomEvent>& out);
  bool Answered(RoomAsk ask);
  bool WantsLink() const;

  SocketOpener open_;
  std::string url_;
  RoomClientOptions options_;
  Random jitter_;

  std::unique_ptr<WebSocket> socket_;
  LinkState link_ = LinkState::Idle;
  bool socketOpen_ = false;
  bool connectWanted_ = false;  // at the next Update
  double now_ = 0;
  double retryAt_ = 0;
  int failures_ = 0;      // tries in a row that brought no seat back
  bool wasLost_ = false;  // a LinkLost was said since the last seat or state

  // What is asked and not yet answered on this connection, oldest first.
  std::vector<RoomAsk> asked_;
  // Before a seat: what to ask once connected.
  std::optional<wire::ClientMessage> intent_;
  RoomAsk intentAsk_ = RoomAsk::Open;
  bool giveUpWanted_ = false;

  bool seated_ = false;
  std::string room_;
  std::string token_;  // the seat's secret: sent in resume, step and give_up, nowhere else
  int side_ = -1;
  std::optional<MatchState> match_;
  std::array<bool, PLAYER_MAX> present_{};
  bool friendJoined_ = false;
  bool stepAsked_ = false;
  int winner_ = -1;
  wire::EndReason reason_ = wire::EndReason::None;
};

}  // namespace pk
