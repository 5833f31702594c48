/*
 * Feeds the match director from a RoomClient: applied steps queue in plays_ and leave one at a
 * time through NextPlay, while other news becomes notices. Two copies of the match are in play:
 * the room's, which has each step as it arrives, and the director's, which lags by the queued
 * plays. Versions tie them together; on a mismatch NextPlay sets resync_ and the next Update hands
 * over the room's copy.
 */
#include "online/friend_side.hpp"

#include <type_traits>

namespace pk {

MatchStart FriendSide::Start(Random&) {
  plays_.clear();  // the room's match has them all
  MatchStart s;
  s.playerTurn = room_.side() < 0 ? 0 : room_.side();
  if (room_.match()) s.match = *room_.match();
  return s;
}

std::vector<SideNotice> FriendSide::Update(double now) {
  using Kind = SideNotice::Kind;
  std::vector<SideNotice> out;
  if (!told_) {
    told_ = true;
    if (!room_.friendJoined()) {
      out.push_back(SideNotice::Of(Kind::FriendAwaited));
    } else if (!room_.friendPresent()) {
      out.push_back(SideNotice::Of(Kind::FriendAway));
    }
  }
  // Runs before the room is polled: the copy holds every step queued so far, so the queue is
  // dropped, and steps polled below follow on from it.
  if (resync_ && room_.match()) {
    resync_ = false;
    plays_.clear();
    out.push_back({Kind::MatchReplaced, 0, -1, wire::EndReason::None, *room_.match(),
                   "the match went astray"});
  }
  for (const RoomEvent& event : room_.Update(now)) {
    std::visit(
        [this, &out](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          SideNotice n;
          if constexpr (std::is_same_v<T, StepPlayed>) {
            plays_.push_back(e.step);
            return;
          } else if constexpr (std::is_same_v<T, MatchSynced>) {
            plays_.clear();
            n.kind = Kind::MatchReplaced;
            n.match = e.view.match;
          } else if constexpr (std::is_same_v<T, FriendPresence>) {
            n.kind = e.arrived   ? Kind::FriendJoined
                     : e.present ? Kind::FriendBack
                                 : Kind::FriendAway;
          } else if constexpr (std::is_same_v<T, MatchEnded>) {
            n.kind = Kind::Ended;
            n.winner = e.winner;
            n.reason = e.reason;
          } else if constexpr (std::is_same_v<T, RoomRefused>) {
            // Other refusals make no notice here.
            if (e.asked != RoomAsk::Step) return;
            n.kind = Kind::Refused;
            n.text = e.text;
          } else if constexpr (std::is_same_v<T, LinkLost>) {
            n.kind = Kind::LinkLost;
            n.retryIn = e.retryIn;
            n.text = e.why;
          } else if constexpr (std::is_same_v<T, LinkRetrying>) {
            n.kind = Kind::LinkRetrying;
          } else if constexpr (std::is_same_v<T, LinkBack>) {
            n.kind = Kind::LinkBack;
          } else if constexpr (std::is_same_v<T, RoomGone>) {
            n.kind = Kind::RoomGone;
            n.text = e.why;
          } else {
            return;  // a seat comes before the match scene
          }
          out.push_back(std::move(n));
        },
        event);
  }
  return out;
}

bool FriendSide::TapsChoose(const MatchState& match) const {
  // An empty queue is needed because a tap answers the board on show. MayStep also guarantees that
  // the room has a match before the version is read.
  return plays_.empty() && room_.MayStep() && match.phase() == MatchPhase::Choosing &&
         match.nowPlayer() == room_.side() && match.version() == room_.match()->version();
}

void FriendSide::Chose(const MatchState& match, MatchChoice choice) {
  if (TapsChoose(match)) room_.Step(choice.from, choice.to);
}

std::optional<SidePlay> FriendSide::NextPlay(const MatchState& match, Random&) {
  // Outside Choosing the play stays queued for a later call.
  if (plays_.empty() || match.phase() != MatchPhase::Choosing) return std::nullopt;
  const wire::AppliedStep step = plays_.front();
  plays_.pop_front();
  // A director's match at version 4 takes only the step numbered 5, from the side to move.
  if (match.version() + 1 != step.version || match.nowPlayer() != step.side ||
      match.Check({step.from, step.to}) != StepRefusal::None) {
    resync_ = true;  // the next Update hands the room's match over
    return std::nullopt;
  }
  SidePlay play{{step.from, step.to}, std::nullopt};
  if (step.from == step.to) play.rolledTo = step.orientation;
  return play;
}

void FriendSide::Leave() {
  // Must come first: Leave drops the socket and the seat, and GiveUp needs both to send.
  room_.GiveUp();
  room_.Leave();
}

}  // namespace pk
