/*
 * Runs one connection's part in a match: checks its messages, changes the room through the store
 * and tells the client what happened. Frames, timers and deliveries for a Player run on its
 * executor, so its own fields need no lock, while the Dispatcher's map is shared between threads
 * and has one. A successful Commit is not answered directly: its events come back through the
 * Dispatcher, and OnDelivery forwards them and moves known_ on. Open has to come first, and
 * OnClosed ends the connection's part.
 */
#include "server/player.hpp"

#include <boost/asio/post.hpp>

#include <chrono>

#include "core/random.hpp"
#include "rules/match_state.hpp"
#include "server/log.hpp"
#include "server/secure.hpp"

namespace pk::server {

namespace asio = boost::asio;
using wire::RefusalReason;

// Wall-clock time, because the stored times may be read by another process, where a steady clock's
// value could mean something else.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- Dispatcher -------------------------------------------------------------------------

void Dispatcher::Add(const std::string& session, const std::shared_ptr<Player>& player) {
  std::lock_guard lock(mutex_);
  // Held weakly, so the map does not keep a closed connection alive.
  players_[session] = player;
}

void Dispatcher::Remove(const std::string& session) {
  std::lock_guard lock(mutex_);
  players_.erase(session);
}

std::size_t Dispatcher::size() {
  std::lock_guard lock(mutex_);
  return players_.size();
}

void Dispatcher::Deliver(std::vector<Delivery> deliveries) {
  // Held over the whole batch: two calls cannot mix their posts, so a Player gets its deliveries
  // in the order they were passed in. post does not run the handler inside the call, so OnDelivery
  // does not run under this lock.
  std::lock_guard lock(mutex_);
  for (Delivery& d : deliveries) {
    const auto it = players_.find(d.session);
    if (it == players_.end()) continue;
    std::shared_ptr<Player> player = it->second.lock();
    if (!player) continue;
    // Taken first, because the next line moves player into the handler and the order in which
    // arguments are evaluated is not fixed.
    const asio::any_io_executor executor = player->executor();
    asio::post(executor, [player = std::move(player), payload = std::move(d.payload)] {
      player->OnDelivery(payload);
    });
  }
}

// ---- Player -----------------------------------------------------------------------------

Player::Player(PlayContext& context, asio::any_io_executor executor, std::string address)
    : context_(context),
      executor_(std::move(executor)),
      address_(std::move(address)),
      session_(context.processId + "." + std::to_string(context.nextSession++)),
      pace_(context.limits),
      idleTimer_(executor_),
      awayTimer_(executor_),
      unjoinedTimer_(executor_) {}

Player::~Player() = default;

void Player::Note(std::string_view what) {
  std::string line = "play ";
  line += session_;
  line += ' ';
  line += address_;
  if (seated_) {
    line += " room ";
    line += room_;
    line += side_ == 0 ? " white" : " black";
  }
  line += ": ";
  line += what;
  Log(line);
}

void Player::Open() {
  // shared_from_this works only once a shared_ptr owns the object, so this cannot be done in the
  // constructor.
  context_.dispatcher->Add(session_, shared_from_this());
  Note("connected");
  ArmIdleTimer();
}

void Player::ArmIdleTimer() {
  idleTimer_.expires_after(std::chrono::seconds(context_.limits.idleSeconds));
  // A weak pointer, so a waiting timer does not keep the Player alive. A wait that has already
  // finished can no longer be cancelled and its handler arrives without an error, so seated_ and
  // closed_ are checked again.
  idleTimer_.async_wait([self = weak_from_this()](const boost::system::error_code& ec) {
    auto p = self.lock();
    if (ec || !p || p->seated_ || p->closed_) return;
    p->Note("closed: no room joined in time");
    p->Close("idle");
  });
}

void Player::OnClosed() {
  if (closed_) return;
  closed_ = true;
  idleTimer_.cancel();
  awayTimer_.cancel();
  unjoinedTimer_.cancel();
  context_.dispatcher->Remove(session_);
  // A kicked connection has cleared seated_ already, so it does not release the seat that a newer
  // connection holds.
  if (seated_) {
    try {
      context_.store->Release(room_, side_, session_, NowMs());
    } catch (const StoreUnavailable& e) {
      Note(std::string("could not mark the seat empty: ") + e.what());
    }
  }
  Note("disconnected");
}

void Player::Reply(const wire::ServerMessage& message) { Send(wire::FormatServerMessage(message)); }

void Player::Refuse(RefusalReason reason, std::string text) {
  Note(std::string("refused ") + wire::RefusalReasonName(reason) + ": " + text);
  Reply(wire::Refusal{reason, std::move(text)});
}

void Player::OnBinary() {
  if (!pace_.Take(std::chrono::steady_clock::now())) return;
  Refuse(RefusalReason::Malformed, "messages are text frames of JSON");
}

void Player::OnText(std::string_view frame) {
  if (closed_) return;
  if (!pace_.Take(std::chrono::steady_clock::now())) {
    // One word per flood, not one per message; a flood that goes on ends the connection.
    if (drops_++ == 0) Refuse(RefusalReason::TooFast, "more messages a second than a player sends");
    // drops_ counts the refused frames in a row, and an accepted one sets it back to 0. The test
    // is for equality, so a flood that runs on past the limit is noted once.
    if (drops_ == context_.limits.dropsBeforeClose) {
      Note("closed: flooding");
      Close("too many messages");
    }
    return;
  }
  drops_ = 0;
  wire::ClientParse parsed = wire::ParseClientMessage(frame);
  if (!parsed) return Refuse(RefusalReason::Malformed, parsed.error);
  try {
    std::visit([this](const auto& m) { Handle(m); }, *parsed.message);
  } catch (const StoreUnavailable& e) {
    Refuse(RefusalReason::Unavailable, "the room store cannot be reached; try again");
    Note(std::string("store: ") + e.what());
  }
}

bool Player::SendState(const RoomRecord& r) {
  if (!Remember(r)) return false;
  wire::MatchView view;
  view.room = r.code;
  view.you = side_;
  view.match = *known_;
  for (int s = 0; s < PLAYER_MAX; ++s) view.present[s] = !r.holder[s].empty();
  view.winner = r.winner;
  view.reason = r.reason;
  Reply(view);
  return true;
}

void Player::Sit(const RoomRecord& record, int side, std::string tokenHash) {
  seated_ = true;
  room_ = record.code;
  side_ = side;
  tokenHash_ = std::move(tokenHash);
  known_.reset();
  joined_ = record.joined();
  idleTimer_.cancel();
  WatchFriend(record);
}

bool Player::Remember(const RoomRecord& record) {
  MatchStateParse parsed = ParseMatchState(record.match);
  if (!parsed.state) {
    known_.reset();
    Note("the stored match is unreadable: " + parsed.error);
    Refuse(RefusalReason::Unavailable, "the room's record is damaged");
    return false;
  }
  known_ = std::move(*parsed.state);
  joined_ = record.joined();
  return true;
}

void Player::Stand() {
  // The connection stays open and may take another room, so the idle clock starts again below.
  seated_ = false;
  room_.clear();
  tokenHash_.clear();
  known_.reset();
  awayTimer_.cancel();
  unjoinedTimer_.cancel();
  ArmIdleTimer();
}

// The friend's seat: its clock if it is empty, or the room's if nobody has joined yet.
void Player::WatchFriend(const RoomRecord& r) {
  const int friendSide = 1 - side_;
  awayTimer_.cancel();
  unjoinedTimer_.cancel();
  if (r.over()) return;
  if (r.tokenHash[friendSide].empty()) {
    unjoinedTimer_.expires_after(std::chrono::seconds(context_.lifetimes.unjoinedSeconds));
    unjoinedTimer_.async_wait([self = weak_from_this()](const boost::system::error_code& ec) {
      if (auto p = self.lock(); p && !ec) p->EndUnjoined();
    });
  } else if (r.holder[friendSide].empty()) {
    ArmAwayTimer(r.awaySince[friendSide] != 0 ? r.awaySince[friendSide] : NowMs());
  }
}

void Player::ArmAwayTimer(std::int64_t awaySinceMs) {
  // With awaySeconds at 60, a seat empty for 20 s is due in 40 s; an overdue one gives a negative
  // wait, which becomes 0 and fires at once.
  const std::int64_t due = awaySinceMs + std::int64_t{context_.awaySeconds} * 1000;
  awayTimer_.expires_after(std::chrono::milliseconds(std::max<std::int64_t>(0, due - NowMs())));
  awayTimer_.async_wait([self = weak_from_this()](const boost::system::error_code& ec) {
    if (auto p = self.lock(); p && !ec) p->EndByAway();
  });
}

void Player::EndByAway() {
  if (!seated_ || closed_) return;
  try {
    // The timer says only that time has passed here, so the store is asked how the seat stands
    // now.
    const std::optional<RoomRecord> r = context_.store->Load(room_);
    if (!r || r->over()) return;
    const int friendSide = 1 - side_;
    if (!r->holder[friendSide].empty()) return;  // back in time
    Condition when;
    when.absentSide = friendSide;
    // Leaves 250 ms of slack for a timer that fires a little early. With awaySeconds at 60 and the
    // time at 100000 ms the limit is 40250: a seat empty since 40000 loses, while one empty since
    // 41000 gets a new wait of 1000 ms.
    when.awayBefore = NowMs() - std::int64_t{context_.awaySeconds} * 1000 + 250;
    if (r->awaySince[friendSide] > when.awayBefore) return ArmAwayTimer(r->awaySince[friendSide]);
    const wire::MatchEnd end{side_, wire::EndReason::Away};
    if (context_.store->Commit(room_, when, r->match, r->version, end.reason, end.winner,
                               {wire::FormatServerMessage(end)}))
      Note("the friend stayed away: won");
  } catch (const StoreUnavailable& e) {
    Note(std::string("store: ") + e.what());
    // A start time moved into the past: 60 s ago plus 5 s makes the wait come out as 5 s.
    ArmAwayTimer(NowMs() - std::int64_t{context_.awaySeconds} * 1000 + 5000);  // try again
  }
}

void Player::EndUnjoined() {
  if (!seated_ || closed_) return;
  try {
    const std::optional<RoomRecord> r = context_.store->Load(room_);
    if (!r) {  // gone already: the player still hears why
      Reply(wire::MatchEnd{-1, wire::EndReason::Expired});
      Stand();
      return;
    }
    Condition when;
    when.unjoined = true;
    const wire::MatchEnd end{-1, wire::EndReason::Expired};
    // On success nothing is sent here: the MatchEnd comes back as a delivery, and OnDelivery sends
    // it and calls Stand.
    if (context_.store->Commit(room_, when, r->match, r->version, end.reason, end.winner,
                               {wire::FormatServerMessage(end)}))
      Note("nobody joined in time: room closed");
  } catch (const StoreUnavailable& e) {
    Note(std::string("store: ") + e.what());
  }
}

// The token is asked for with each step and give-up, not just on resuming; the Player keeps its
// hash to compare with.
bool Player::CheckSeat(const std::string& token) {
  if (!seated_) {
    Refuse(RefusalReason::NotSeated, "open, join or resume a room first");
    return false;
  }
  if (!TokenMatches(token, tokenHash_)) {
    Refuse(RefusalReason::BadToken, "that is not this seat's token");
    return false;
  }
  return true;
}

void Player::Handle(const wire::OpenRoom& m) {
  if (seated_) return Refuse(RefusalReason::Seated, "this connection is in a match already");
  if (!context_.addressLimits->Allow(address_, AddressLimits::Open))
    return Refuse(RefusalReason::TooManyRooms,
                  "too many rooms opened from this address; wait a minute");
  // Any choice other than First or Second takes the low bit of a random number, 0 or 1, so either
  // side is equally likely.
  const int side = m.first == wire::FirstMove::First    ? 0
                   : m.first == wire::FirstMove::Second ? 1
                                                        : static_cast<int>(SecureU32() & 1);
  Random opening(SecureU32());
  MatchState match = MatchState::Opening(opening);
  match.TurnChange();
  // The client gets the token itself, the record only its hash.
  const std::string token = NewToken();
  RoomRecord r;
  r.match = FormatMatchState(match);
  r.version = match.version();
  r.tokenHash[side] = TokenHash(token);
  r.holder[side] = session_;
  // Codes are drawn until Create accepts one, nine at most (tries 0 to 8). seated_ is still false,
  // so a refusal here leaves the connection free to ask again.
  for (int tries = 0;; ++tries) {
    r.code = NewRoomCode();
    if (context_.store->Create(r)) break;
    if (tries == 8) return Refuse(RefusalReason::Unavailable, "no free room code; try again");
  }
  Sit(r, side, r.tokenHash[side]);
  Note(std::string("opened the room, moving ") + wire::FirstMoveName(m.first));
  Reply(wire::Seated{true, r.code, side, token});
  SendState(r);
}

void Player::Handle(const wire::JoinRoom& m) {
  if (seated_) return Refuse(RefusalReason::Seated, "this connection is in a match already");
  if (!context_.addressLimits->Allow(address_, AddressLimits::Join))
    return Refuse(RefusalReason::TooManyJoins,
                  "too many join attempts from this address; wait a minute");
  std::optional<RoomRecord> r = context_.store->Load(m.room);
  if (!r || r->over()) return Refuse(RefusalReason::NoRoom, "no open room has that code");
  // An empty token hash marks a seat nobody has taken. A seat whose player is only away keeps its
  // hash and is not offered here.
  const int side = r->tokenHash[0].empty() ? 0 : r->tokenHash[1].empty() ? 1 : -1;
  if (side < 0) return Refuse(RefusalReason::RoomFull, "both seats of that room are taken");
  const std::string token = NewToken();
  const std::string hash = TokenHash(token);
  // Two players can both see the free seat in Load; TakeSeat decides between them.
  if (!context_.store->TakeSeat(m.room, side, hash, session_))
    return Refuse(RefusalReason::RoomFull, "both seats of that room are taken");
  // r was loaded before the seat was taken, so it is brought up to date by hand for Sit and
  // SendState instead of loading it again.
  r->tokenHash[side] = hash;
  r->holder[side] = session_;
  Sit(*r, side, hash);
  Note("joined");
  Reply(wire::Seated{false, r->code, side, token});
  SendState(*r);
}

void Player::Handle(const wire::ResumeSeat& m) {
  if (seated_) return Refuse(RefusalReason::Seated, "this connection is in a match already");
  if (!context_.addressLimits->Allow(address_, AddressLimits::Join))
    return Refuse(RefusalReason::TooManyJoins,
                  "too many join attempts from this address; wait a minute");
  std::optional<RoomRecord> r = context_.store->Load(m.room);
  if (!r) return Refuse(RefusalReason::NoRoom, "no open room has that code");
  int side = -1;
  // A seat nobody has taken has an empty hash and is skipped, so a token is matched only against
  // seats that were given one.
  for (int s = 0; s < PLAYER_MAX; ++s)
    if (!r->tokenHash[s].empty() && TokenMatches(m.token, r->tokenHash[s])) side = s;
  if (side < 0) return Refuse(RefusalReason::BadToken, "that token holds no seat of that room");
  if (r->over()) {  // the result, once more; the seat is not taken again
    // seated_ stays false; side_ is set because SendState reports it to the client.
    side_ = side;
    SendState(*r);
    return;
  }
  if (!context_.store->Hold(m.room, side, session_))
    return Refuse(RefusalReason::NoRoom, "no open room has that code");
  r->holder[side] = session_;
  r->awaySince[side] = 0;
  Sit(*r, side, r->tokenHash[side]);
  Note("resumed");
  SendState(*r);
}

void Player::Handle(const wire::StepRequest& m) {
  if (!CheckSeat(m.token)) return;
  // What this seat knows is enough while it is at the step's version; otherwise the store
  // says how the match stands.
  if (!known_ || !joined_ || m.version != known_->version()) {
    const std::optional<RoomRecord> r = context_.store->Load(room_);
    if (!r) {
      Stand();
      return Refuse(RefusalReason::NoRoom, "the room has closed");
    }
    if (!Remember(*r)) return;
    // A repeated or stale step, or one after the end: the whole state tells the client where
    // the match stands.
    if (r->over() || m.version != known_->version()) {
      SendState(*r);
      return;
    }
    if (!r->joined()) return Refuse(RefusalReason::NotYourTurn, "the friend has not joined yet");
  }
  // Works on a copy, so known_ stays as it was if the step is refused.
  MatchState match = *known_;
  if (match.nowPlayer() != side_)
    return Refuse(RefusalReason::NotYourTurn, "it is the friend's turn");
  // The request names only the move; the roll comes from the server.
  const Euler rolled = SecureRoll();
  const StepResult result = match.Apply({m.from, m.to}, rolled);
  if (!result) return Refuse(RefusalReason::Illegal, RefusalText(result.refusal));
  // TurnChange answers false when the match has ended. The end then goes into the same Commit as
  // the step, so no one can act between the two.
  const bool goesOn = match.TurnChange();
  std::vector<std::string> events{wire::FormatServerMessage(wire::ToAppliedStep(*result.step))};
  wire::EndReason reason = wire::EndReason::None;
  int winner = -1;
  if (!goesOn) {
    reason = wire::EndReason::Rules;
    winner = match.Winner();
    events.push_back(wire::FormatServerMessage(wire::MatchEnd{winner, reason}));
  }
  Condition when;
  // The step counts only against the version it was played on: of two requests made at version 7,
  // the second to commit fails and is answered with the state as it is now.
  when.version = m.version;
  if (!context_.store->Commit(room_, when, FormatMatchState(match), match.version(), reason, winner,
                              events)) {
    // Somebody else changed the room first (the friend gave up, a seat stayed away too
    // long, another connection of this seat stepped): the client learns how it stands now.
    known_.reset();
    if (const std::optional<RoomRecord> now = context_.store->Load(room_)) SendState(*now);
    return;
  }
  // known_ follows with the step's delivery, which comes to this seat too.
  if (!goesOn) Note(winner == side_ ? "won by the rules" : "lost by the rules");
}

void Player::Handle(const wire::GiveUp& m) {
  if (!CheckSeat(m.token)) return;
  const std::optional<RoomRecord> r = context_.store->Load(room_);
  if (!r) {
    Stand();
    return Refuse(RefusalReason::NoRoom, "the room has closed");
  }
  if (r->over()) return Refuse(RefusalReason::Over, "the match is over");
  const wire::MatchEnd end{1 - side_, wire::EndReason::GaveUp};
  if (context_.store->Commit(room_, Condition{}, r->match, r->version, end.reason, end.winner,
                             {wire::FormatServerMessage(end)}))
    Note("gave up");
  else
    Refuse(RefusalReason::Over, "the match is over");
}

void Player::OnDelivery(const std::string& payload) {
  if (closed_) return;
  if (payload == KICK) {
    Note("closed: the seat was resumed by a newer connection");
    seated_ = false;  // the seat is the newer connection's now
    Close("resumed elsewhere");
    return;
  }
  // A delivery posted before Stand can still arrive after it.
  if (!seated_) return;
  const wire::ServerParse parsed = wire::ParseServerMessage(payload);
  if (!parsed) {
    Note("dropped a damaged delivery: " + parsed.error);
    return;
  }
  // The text is forwarded as it came; it is parsed only to check it and to follow the match here.
  Send(payload);
  if (const auto* step = std::get_if<wire::AppliedStep>(&*parsed.message)) {
    if (known_ && !wire::ApplyStep(*known_, *step)) known_.reset();  // missed one: ask the store
  } else if (const auto* presence = std::get_if<wire::Presence>(&*parsed.message)) {
    if (presence->side == side_) return;
    if (presence->present) {
      joined_ = true;
      awayTimer_.cancel();
      unjoinedTimer_.cancel();
    } else {
      // Starts from this process's clock; EndByAway later looks at the stored awaySince before it
      // claims the win.
      ArmAwayTimer(NowMs());
    }
  } else if (std::holds_alternative<wire::MatchEnd>(*parsed.message)) {
    Stand();  // the result is sent: the room is done with this connection
  }
}

}  // namespace pk::server
