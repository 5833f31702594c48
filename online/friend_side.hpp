#pragma once
// The other side as a friend far away: a RoomClient's match as the director plays it
// (online/other_side.hpp). Each step the server applies, the friend's and this player's own,
// comes from NextPlay with its roll's outcome, in order, once the director's match is where
// the step was made; this player's choices go to the server.

#include <deque>
#include <memory>

#include "online/other_side.hpp"
#include "online/room_client.hpp"

namespace pk {

class FriendSide final : public OtherSide {
 public:
  // `room` holds a seat and its state (a MatchSynced came) and outlives this.
  explicit FriendSide(RoomClient& room) : room_(room) {}
  // The same, owning the room: the match scene's, taken from the session (OnlineRoom).
  explicit FriendSide(std::unique_ptr<RoomClient> room) : owned_(std::move(room)), room_(*owned_) {}

  OtherSideKind kind() const override { return OtherSideKind::Friend; }
  // The seat's side and the room's match as the client has it now.
  MatchStart Start(Random& random) override;
  // Polls the room (RoomClient::Update): its steps wait for NextPlay, the rest are notices.
  // The first call says first how the friend stands: not yet joined (FriendAwaited) or away.
  std::vector<SideNotice> Update(double now) override;
  // This seat's turn, every step of the server's shown, and the link up.
  bool TapsChoose(const MatchState& match) const override;
  void Chose(const MatchState& match, MatchChoice choice) override;
  std::optional<SidePlay> NextPlay(const MatchState& match, Random& random) override;
  // Gives the match up at once when linked; while the link is down the seat just stays empty
  // (and loses once it has been so for 60 s). The room's link closes.
  void Leave() override;

  RoomClient& room() const { return room_; }

 private:
  std::unique_ptr<RoomClient> owned_;
  RoomClient& room_;
  bool told_ = false;                    // the friend's standing, at the first Update
  std::deque<wire::AppliedStep> plays_;  // applied by the server, not yet by the director
  bool resync_ = false;                  // the director's match went astray: send the room's
};

}  // namespace pk
