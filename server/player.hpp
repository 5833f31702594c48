#pragma once
// One connection at /play, as the rooms see it: what its client asks (open, join, resume, step,
// give up), answered from the room store, and what the store delivers to its seat. The
// transport (plain or TLS WebSocket) derives from it and only moves frames.
//
// Everything of a player runs on its own executor, one thread; the store is shared and
// thread-safe, and changes reach a player's executor through the Dispatcher.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rules/match_state.hpp"
#include "server/limits.hpp"
#include "server/store.hpp"
#include "wire/messages.hpp"

namespace pk::server {

class Player;

// Session name -> the player, for the store's deliveries.
class Dispatcher {
 public:
  void Add(const std::string& session, const std::shared_ptr<Player>& player);
  void Remove(const std::string& session);
  // Posts each payload to its session's executor; a session that has gone is skipped.
  void Deliver(std::vector<Delivery> deliveries);
  std::size_t size();

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<Player>> players_;
};

// What every player of the process shares.
struct PlayContext {
  RoomStore* store = nullptr;
  Dispatcher* dispatcher = nullptr;
  AddressLimits* addressLimits = nullptr;
  LimitSettings limits;
  RoomLifetimes lifetimes;
  int awaySeconds = 60;   // an empty seat loses the match after this
  std::string processId;  // the first part of every session name
  std::atomic<std::uint64_t> nextSession{1};
};

class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(PlayContext& context, boost::asio::any_io_executor executor, std::string address);
  virtual ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Once the WebSocket is open: registers for deliveries and starts the idle clock.
  void Open();
  // A text frame from the client.
  void OnText(std::string_view frame);
  // A binary frame: not part of the protocol.
  void OnBinary();
  // A delivery from the store, on this player's executor.
  void OnDelivery(const std::string& payload);
  // The connection is gone (closed by either side, or failed).
  void OnClosed();

  const std::string& session() const { return session_; }
  const boost::asio::any_io_executor& executor() const { return executor_; }

 protected:
  // Queues a text frame to the client.
  virtual void Send(std::string frame) = 0;
  // Closes the connection with a WebSocket close reason (policy violation).
  virtual void Close(std::string_view why) = 0;

 private:
  void Handle(const wire::OpenRoom& m);
  void Handle(const wire::JoinRoom& m);
  void Handle(const wire::ResumeSeat& m);
  void Handle(const wire::StepRequest& m);
  void Handle(const wire::GiveUp& m);

  void Refuse(wire::RefusalReason reason, std::string text);
  void Reply(const wire::ServerMessage& message);
  // The whole state of our room from its record; false (and a refusal sent) when it is unreadable.
  bool SendState(const RoomRecord& record);
  bool CheckSeat(const std::string& token);
  // Takes the record's match as the one this seat knows; false (and a refusal sent) when it
  // is unreadable.
  bool Remember(const RoomRecord& record);
  // Sit in the room's seat `side` (after open, join or resume) and start its clocks.
  void Sit(const RoomRecord& record, int side, std::string tokenHash);
  void Stand();
  void WatchFriend(const RoomRecord& record);
  void ArmAwayTimer(std::int64_t awaySinceMs);
  void ArmIdleTimer();
  void EndByAway();
  void EndUnjoined();
  void Note(std::string_view what);

  PlayContext& context_;
  boost::asio::any_io_executor executor_;
  std::string address_;
  std::string session_;
  MessagePace pace_;
  int drops_ = 0;
  bool closed_ = false;

  bool seated_ = false;
  std::string room_;
  int side_ = 0;
  std::string tokenHash_;
  // The match as this seat last heard it, kept with the steps delivered to it: a step is
  // checked against it and written only if the store's version still agrees.
  std::optional<MatchState> known_;
  bool joined_ = false;

  boost::asio::steady_timer idleTimer_;
  boost::asio::steady_timer awayTimer_;
  boost::asio::steady_timer unjoinedTimer_;
};

std::int64_t NowMs();

}  // namespace pk::server
