#pragma once
// Where rooms live: in the process (LocalStore) or in Redis, shared by processes (RedisStore).
// Both keep the same record and offer the same few atomic changes; each change that the
// players must hear of is delivered, in the order the changes happened, to the sessions that
// hold the room's seats, wherever they are.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/grid.hpp"
#include "wire/messages.hpp"

namespace pk::server {

// A room as the store keeps it. Sessions are named "PROCESS.N"; the process part tells a
// shared store whose channel reaches the session.
struct RoomRecord {
  std::string code;
  std::string match;                              // FormatMatchState
  std::uint64_t version;                          // the match's version, for the check-and-set
  std::array<std::string, PLAYER_MAX> tokenHash;  // "" while the seat is free
  std::array<std::string, PLAYER_MAX> holder;     // the session in the seat, "" while empty
  std::array<std::int64_t, PLAYER_MAX>
      awaySince{};  // ms since the epoch the seat emptied; 0 if held
  wire::EndReason reason = wire::EndReason::None;
  int winner = -1;

  bool joined() const { return !tokenHash[0].empty() && !tokenHash[1].empty(); }
  bool over() const { return reason != wire::EndReason::None; }
};

// The store could not be reached; nothing is known to have changed.
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A text for one session: a server message (JSON) to pass on, or KICK.
struct Delivery {
  std::string session;
  std::string payload;
};
constexpr const char* KICK = "!kick";  // the seat was taken by a newer connection

// How long a room lives without a change: unjoined, playing, over (the result can still be
// fetched by a player reconnecting).
// The opener's session closes an unjoined room itself when its time is up and tells its
// player; the store keeps it a minute longer, so that it is still there to be closed.
struct RoomLifetimes {
  int unjoinedSeconds = 600;
  int playingSeconds = 7200;
  int overSeconds = 30;
  int unjoinedStoreSeconds() const { return unjoinedSeconds + 60; }
};

// When a change may be made.
struct Condition {
  std::optional<std::uint64_t> version;  // the match is still at this version
  int absentSide = -1;                   // this seat is still empty...
  std::int64_t awayBefore = 0;           // ...since at or before this time (ms)
  bool unjoined = false;                 // a seat is still free
};

class RoomStore {
 public:
  virtual ~RoomStore() = default;

  // Adds the room; false when its code is taken.
  virtual bool Create(const RoomRecord& record) = 0;
  virtual std::optional<RoomRecord> Load(const std::string& code) = 0;
  // Takes the free seat `side` for the session; false if it is taken, the room is gone or over.
  // Tells the other seat's session: back.
  virtual bool TakeSeat(const std::string& code, int side, const std::string& tokenHash,
                        const std::string& session) = 0;
  // Puts the session in its seat again (a resume); the session that held it is sent KICK, the
  // other seat back. False if the room is gone.
  virtual bool Hold(const std::string& code, int side, const std::string& session) = 0;
  // The session leaves its seat, if it still holds it; the other seat hears away.
  virtual void Release(const std::string& code, int side, const std::string& session,
                       std::int64_t nowMs) = 0;
  // Writes the match and its end when `when` holds and the match is not over, and delivers
  // `events` (server messages) to both seats. False, with nothing changed, otherwise.
  virtual bool Commit(const std::string& code, const Condition& when, const std::string& match,
                      std::uint64_t version, wire::EndReason reason, int winner,
                      const std::vector<std::string>& events) = 0;
};

// The presence messages the stores deliver.
std::string PresenceEvent(int side, bool present);

}  // namespace pk::server
