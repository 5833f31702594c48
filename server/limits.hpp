#pragma once
// The limits that keep a public server standing: how often one connection may speak, and how
// many rooms one address may open and join a minute (a room code cannot be found by trying).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pk::server {

struct LimitSettings {
  double messagesPerSecond = 10;  // a connection's steady pace...
  double messageBurst = 20;       // ...and what it may send at once
  int dropsBeforeClose = 100;     // messages over the pace in a row before the connection goes
  int opensPerMinute = 10;        // rooms opened from one address
  int joinsPerMinute = 30;        // joins and resumes tried from one address
  int idleSeconds = 60;           // a connection without a seat is closed after this
};

// A token bucket for one connection's messages.
class MessagePace {
 public:
  explicit MessagePace(const LimitSettings& s)
      : rate_(s.messagesPerSecond), burst_(s.messageBurst), tokens_(s.messageBurst) {}
  bool Take(std::chrono::steady_clock::time_point now);

 private:
  double rate_, burst_, tokens_;
  std::chrono::steady_clock::time_point last_{};
};

// Per-address counts in whole minutes, shared by every connection of the process.
class AddressLimits {
 public:
  enum Kind { Open, Join };
  explicit AddressLimits(const LimitSettings& s) : settings_(s) {}
  // Counts one attempt; false when the address has used up its minute.
  bool Allow(const std::string& address, Kind kind);

 private:
  struct Counts {
    std::int64_t minute = 0;
    int opens = 0, joins = 0;
  };
  LimitSettings settings_;
  std::mutex mutex_;
  std::unordered_map<std::string, Counts> counts_;
  std::int64_t sweptMinute_ = 0;
};

}  // namespace pk::server
