/*
 * Keeps a seat on the match server through a state machine driven by Update, which makes a due
 * connection, polls the socket and passes what came to OnOpened, OnText or OnClosed. These change
 * the state and append events to `out`. Answers are paired with requests by their order in asked_,
 * so it is cleared whenever the socket goes. An intent_ turns into a seat in OnSeated; after a
 * drop, a Resume brings the seat back and OnState takes the fresh copy. Lost schedules another
 * try, while Gone and Leave stop trying.
 */
#include "online/room_client.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>

#include "platform/backend.hpp"

namespace pk {

namespace {

// A nonzero seed makes the retry waits repeatable.
std::uint32_t JitterSeed(std::uint32_t asked) {
  if (asked != 0) return asked;
  std::random_device device;
  return device();
}

// The server's close reason when another connection resumed this seat.
constexpr std::string_view kResumedElsewhere = "resumed elsewhere";

}  // namespace

// The opener keeps a reference to the backend, which must outlive this client.
RoomClient::RoomClient(Backend& backend, std::string url, RoomClientOptions options)
    : RoomClient([&backend](const std::string& u) { return backend.OpenWebSocket(u); },
                 std::move(url), options) {}

RoomClient::RoomClient(SocketOpener open, std::string url, RoomClientOptions options)
    : open_(std::move(open)),
      url_(std::move(url)),
      options_(options),
      jitter_(JitterSeed(options.seed)) {}

RoomClient::~RoomClient() = default;

// ---- Asking ------------------------------------------------------------------------------

bool RoomClient::Open(wire::FirstMove first) {
  if (seated_ || intent_) return false;
  intent_ = wire::OpenRoom{first};
  intentAsk_ = RoomAsk::Open;
  ForgetRoom();
  AskIntent();
  return true;
}

bool RoomClient::Join(std::string_view code) {
  if (seated_ || intent_) return false;
  std::string upper(code);
  // The cast to unsigned char matters: std::toupper is undefined for negative values other than
  // EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!wire::IsRoomCode(upper)) return false;
  intent_ = wire::JoinRoom{std::move(upper)};
  intentAsk_ = RoomAsk::Join;
  ForgetRoom();
  AskIntent();
  return true;
}

// An ended match stays readable until the next Open or Join gets here. Resetting reason_ makes
// over() false again. The socket is left alone, since the new request may use it.
void RoomClient::ForgetRoom() {
  room_.clear();
  token_.clear();
  side_ = -1;
  match_.reset();
  present_ = {};
  friendJoined_ = false;
  stepAsked_ = false;
  giveUpWanted_ = false;
  winner_ = -1;
  reason_ = wire::EndReason::None;
}

// On the connection there is (after an end, a new room goes over the same one), or on a new one.
void RoomClient::AskIntent() {
  // A socket still connecting needs nothing here: OnOpened sends the intent.
  if (socketOpen_) {
    Ask(intentAsk_, *intent_);
  } else if (!socket_) {
    connectWanted_ = true;
  }
}

// Until the Resume is answered the connection does not hold the seat, so steps and giving up wait.
bool RoomClient::Resuming() const {
  return std::find(asked_.begin(), asked_.end(), RoomAsk::Resume) != asked_.end();
}

bool RoomClient::MayStep() const {
  return seated_ && socketOpen_ && !Resuming() && match_ && friendJoined_ && !stepAsked_ &&
         match_->phase() == MatchPhase::Choosing && match_->nowPlayer() == side_;
}

bool RoomClient::Step(GridPos from, GridPos to) {
  // MayStep goes first because it ensures that match_ is set.
  if (!MayStep() || match_->Check({from, to}) != StepRefusal::None) return false;
  Ask(RoomAsk::Step, wire::StepRequest{token_, match_->version(), from, to});
  stepAsked_ = true;
  return true;
}

bool RoomClient::GiveUp() {
  if (!seated_ || over()) return false;
  if (socketOpen_ && !Resuming()) {
    Ask(RoomAsk::GiveUp, wire::GiveUp{token_});
  } else {
    giveUpWanted_ = true;  // once the seat is back
  }
  return true;
}

void RoomClient::Leave() {
  // The room code, the copy and any result stay readable; only the link, the seat and pending
  // requests go.
  socket_.reset();
  socketOpen_ = false;
  asked_.clear();
  intent_.reset();
  connectWanted_ = false;
  seated_ = false;
  stepAsked_ = false;
  giveUpWanted_ = false;
  link_ = LinkState::Idle;
}

// Needs a live socket: callers check socketOpen_ or have just set it.
void RoomClient::Ask(RoomAsk ask, const wire::ClientMessage& message) {
  socket_->Send(wire::FormatClientMessage(message));
  asked_.push_back(ask);
}

// Looks at the oldest request only. With a Step ahead of a GiveUp, asking for GiveUp returns false
// and removes nothing.
bool RoomClient::Answered(RoomAsk ask) {
  if (asked_.empty() || asked_.front() != ask) return false;
  asked_.erase(asked_.begin());
  return true;
}

// ---- The link ----------------------------------------------------------------------------

bool RoomClient::WantsLink() const { return seated_ || intent_.has_value(); }

void RoomClient::Connect(bool retry, std::vector<RoomEvent>& out) {
  socket_ = open_(url_);
  socketOpen_ = false;
  asked_.clear();
  link_ = LinkState::Connecting;
  if (retry) out.emplace_back(LinkRetrying{});
}

void RoomClient::Lost(std::string why, bool atOnce, std::vector<RoomEvent>& out) {
  socket_.reset();
  socketOpen_ = false;
  asked_.clear();
  stepAsked_ = false;  // the state after the resume says whether it was played
  double wait = 0;
  // A loss with atOnce waits 0 s and does not count as a failure, so the next Update reconnects.
  if (!atOnce) {
    const double longest = std::max(options_.firstRetrySeconds, options_.longestRetrySeconds);
    // With the default options the waits grow 0.5, 1, 2, 4, 8 and then stay at 8. The cap on the
    // exponent keeps the power finite however long the server is unreachable.
    wait = std::min(longest, options_.firstRetrySeconds * std::pow(2.0, std::min(failures_, 30)));
    // Dividing by 2^32 gives u in [0, 1), so a jitter of 0.25 turns an 8 s wait into one above 6 s
    // and up to 8 s.
    const double u = static_cast<double>(jitter_.NextU32()) / 4294967296.0;
    wait *= 1 - std::clamp(options_.jitter, 0.0, 1.0) * u;
    ++failures_;
  }
  link_ = LinkState::Waiting;
  retryAt_ = now_ + wait;
  wasLost_ = true;
  out.emplace_back(LinkLost{wait, std::move(why)});
}

void RoomClient::Gone(std::string why, std::vector<RoomEvent>& out) {
  socket_.reset();
  socketOpen_ = false;
  asked_.clear();
  intent_.reset();
  seated_ = false;
  stepAsked_ = false;
  giveUpWanted_ = false;
  link_ = LinkState::Gone;
  out.emplace_back(RoomGone{std::move(why)});
}

std::vector<RoomEvent> RoomClient::Update(double now) {
  // Stored first because Lost counts the next try from now_.
  now_ = now;
  std::vector<RoomEvent> out;
  if (connectWanted_) {
    connectWanted_ = false;
    Connect(false, out);
  } else if (link_ == LinkState::Waiting && now_ >= retryAt_) {
    Connect(true, out);
  }
  if (!socket_) return out;
  // Kept only for comparison, never dereferenced: a handler may reset socket_ through Lost or
  // Gone.
  const WebSocket* polled = socket_.get();
  for (WebSocketEvent& e : socket_->Poll()) {
    switch (e.kind) {
      case WebSocketEvent::Kind::Opened:
        OnOpened(out);
        break;
      case WebSocketEvent::Kind::Message:
        OnText(e.text, out);
        break;
      case WebSocketEvent::Kind::Closed:
        OnClosed(e, out);
        break;
    }
    if (socket_.get() != polled) break;  // that link is done with: the rest was its
  }
  return out;
}

void RoomClient::OnOpened(std::vector<RoomEvent>& out) {
  socketOpen_ = true;
  link_ = LinkState::Linked;
  // Neither wasLost_ nor failures_ is reset here: a connection that opens but drops before the
  // seat's state arrives still lengthens the backoff.
  if (seated_) {
    Ask(RoomAsk::Resume, wire::ResumeSeat{room_, token_});  // LinkBack once its state is here
    return;
  }
  if (intent_) Ask(intentAsk_, *intent_);
  if (wasLost_) {
    wasLost_ = false;
    out.emplace_back(LinkBack{});
  }
}

void RoomClient::OnClosed(const WebSocketEvent& e, std::vector<RoomEvent>& out) {
  // Tested before WantsLink, because the seat is still held here and a retry would take it back
  // from the other connection.
  if (e.text == kResumedElsewhere) return Gone("the seat was taken up on another connection", out);
  // After the match has ended there is no seat, so a close falls through quietly to Idle.
  if (WantsLink()) return Lost(e.text, false, out);
  socket_.reset();
  socketOpen_ = false;
  asked_.clear();
  if (link_ != LinkState::Gone) link_ = LinkState::Idle;
}

void RoomClient::OnText(const std::string& text, std::vector<RoomEvent>& out) {
  wire::ServerParse parsed = wire::ParseServerMessage(text);
  if (!parsed) return Lost("the server sent what does not parse: " + parsed.error, false, out);
  std::visit(
      [this, &out](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, wire::Seated>) {
          OnSeated(m, out);
        } else if constexpr (std::is_same_v<T, wire::MatchView>) {
          OnState(m, out);
        } else if constexpr (std::is_same_v<T, wire::AppliedStep>) {
          OnStep(m, out);
        } else if constexpr (std::is_same_v<T, wire::Presence>) {
          OnPresence(m, out);
        } else if constexpr (std::is_same_v<T, wire::MatchEnd>) {
          OnEnd(m, out);
        } else {
          OnRefusal(m, out);
        }
      },
      *parsed.message);
}

// ---- What the server says ----------------------------------------------------------------

void RoomClient::OnSeated(const wire::Seated& m, std::vector<RoomEvent>& out) {
  // The intent is tested first, so an unexpected seat message leaves asked_ untouched.
  if (!intent_ || !Answered(m.opened ? RoomAsk::Open : RoomAsk::Join)) return;
  intent_.reset();
  seated_ = true;
  room_ = m.room;
  token_ = m.token;
  side_ = m.side;
  present_ = {};
  present_[side_] = true;
  failures_ = 0;
  out.emplace_back(RoomSeated{m.opened, m.room, m.side});
}

void RoomClient::OnState(const wire::MatchView& m, std::vector<RoomEvent>& out) {
  if (!seated_ || m.room != room_) return;
  // Removes one request at most: a Resume if that is oldest, otherwise a Step.
  if (!Answered(RoomAsk::Resume)) Answered(RoomAsk::Step);  // or it came with the seat
  stepAsked_ = false;  // a state answers a stale or repeated step too
  failures_ = 0;
  // Sides are 0 and 1, so the friend's is the other one. The old presence and `first` are read
  // before the assignments below overwrite them.
  const int friendSide = 1 - m.you;
  const bool friendWas = present_[friendSide];
  const bool first = !match_;
  match_ = m.match;
  side_ = m.you;
  present_ = m.present;
  out.emplace_back(MatchSynced{m});
  if (wasLost_) {
    wasLost_ = false;
    out.emplace_back(LinkBack{});
  }
  // The first state sets friendJoined_ without a FriendPresence event; users read friendJoined()
  // instead.
  if (first) {
    friendJoined_ = friendJoined_ || present_[friendSide];  // the seat's first state says it
  } else if (present_[friendSide] != friendWas) {
    OnPresence({friendSide, present_[friendSide]}, out, true);  // while this player was away
  }
  // Returns before a waiting give-up is sent, and Ended clears that wish.
  if (m.over()) return Ended(m.winner, m.reason, out);
  if (giveUpWanted_) {
    giveUpWanted_ = false;
    Ask(RoomAsk::GiveUp, wire::GiveUp{token_});
  }
}

void RoomClient::OnStep(const wire::AppliedStep& m, std::vector<RoomEvent>& out) {
  if (!seated_) return;
  MatchStep made;
  // A step that does not follow the copy: something was missed. A connection that holds its
  // seat cannot resume it, so a new one does.
  if (!match_ || !wire::ApplyStep(*match_, m, &made))
    return Lost("out of step with the server", true, out);
  // The friend's step leaves this player's pending request alone; only this side's own step
  // settles it.
  if (m.side == side_ && stepAsked_) {
    stepAsked_ = false;
    Answered(RoomAsk::Step);
  }
  out.emplace_back(StepPlayed{m, made});
}

void RoomClient::OnPresence(const wire::Presence& m, std::vector<RoomEvent>& out, bool fromState) {
  if (m.side == side_ || m.side < 0 || m.side >= PLAYER_MAX) return;
  // Drops repeats once the friend has joined. OnState has already stored the new presence, so
  // without fromState its change would look like a repeat and be lost.
  if (!fromState && present_[m.side] == m.present && friendJoined_) return;
  // Worked out before friendJoined_ is set, so only the first coming counts as an arrival.
  const bool arrived = m.present && !friendJoined_;
  if (m.present) friendJoined_ = true;
  present_[m.side] = m.present;
  out.emplace_back(FriendPresence{m.present, arrived});
}

void RoomClient::OnEnd(const wire::MatchEnd& m, std::vector<RoomEvent>& out) {
  if (!seated_) return;
  Answered(RoomAsk::GiveUp);
  Ended(m.winner, m.reason, out);
}

// Clearing seated_ makes a later close need no retry. The socket stays open, so another Open or
// Join can go over it.
void RoomClient::Ended(int winner, wire::EndReason reason, std::vector<RoomEvent>& out) {
  winner_ = winner;
  reason_ = reason;
  seated_ = false;  // the server has stood this connection up
  stepAsked_ = false;
  giveUpWanted_ = false;
  out.emplace_back(MatchEnded{winner, reason});
}

void RoomClient::OnRefusal(const wire::Refusal& m, std::vector<RoomEvent>& out) {
  using wire::RefusalReason;
  // Names the oldest request as the one refused; with none pending, the refusal is reported as a
  // Step's.
  const RoomAsk asked = asked_.empty() ? RoomAsk::Step : asked_.front();
  if (!asked_.empty()) asked_.erase(asked_.begin());
  switch (asked) {
    // A refused Resume returns from here, so the user hears RoomGone or LinkLost and no
    // RoomRefused.
    case RoomAsk::Resume:
      if (m.reason == RefusalReason::NoRoom) return Gone("the room is gone", out);
      if (m.reason == RefusalReason::BadToken)
        return Gone("the room has no seat for this player", out);
      return Lost("the seat could not be resumed: " + m.text, false, out);  // busy: try again
    case RoomAsk::Open:
    case RoomAsk::Join:
      // Lets Open or Join be called again, over the same connection.
      intent_.reset();
      break;
    case RoomAsk::Step:
      stepAsked_ = false;
      break;
    case RoomAsk::GiveUp:
      break;
  }
  out.emplace_back(RoomRefused{asked, m.reason, m.text});
  // The refusal is reported before RoomGone. Without a seat, as after a Join with an unknown code,
  // the link stays up.
  if (seated_ && m.reason == RefusalReason::NoRoom) Gone("the room is gone", out);
}

}  // namespace pk
