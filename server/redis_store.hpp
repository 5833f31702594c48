#pragma once
// Rooms in Redis, shared by every server process that names the same Redis: a room is the hash
// pk:room:CODE (the match's text form and version, the seats' token hashes, holders and away
// times, the end), expiring with the room. Each change is one Lua script, so it is checked and
// made at once (a step only if the version is still the one it was made against), and the
// script publishes what the seats must hear on the channel of each holder's process,
// pk:proc:ID, which that process alone subscribes to.
//
// Each process beats in pk:procs; the seats of one that stops beating are emptied by another
// (pk:seats:PROCESS lists them), so its players' friends hear away and their clocks run.
//
// Commands go through hiredis's argument vectors: no text from a client is ever pasted into one.
// Each thread has its own connection (calls block for one round trip on loopback or a LAN);
// one more thread reads the process's channel.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/store.hpp"

struct redisContext;

namespace pk::server {

class RedisStore final : public RoomStore {
 public:
  using Deliver = std::function<void(std::vector<Delivery>)>;
  // address: HOST:PORT. Connects at once and throws StoreUnavailable if it cannot.
  RedisStore(const std::string& address, std::string processId, RoomLifetimes lifetimes,
             Deliver deliver);
  ~RedisStore() override;

  bool Create(const RoomRecord& record) override;
  std::optional<RoomRecord> Load(const std::string& code) override;
  bool TakeSeat(const std::string& code, int side, const std::string& tokenHash,
                const std::string& session) override;
  bool Hold(const std::string& code, int side, const std::string& session) override;
  void Release(const std::string& code, int side, const std::string& session,
               std::int64_t nowMs) override;
  bool Commit(const std::string& code, const Condition& when, const std::string& match,
              std::uint64_t version, wire::EndReason reason, int winner,
              const std::vector<std::string>& events) override;

  struct Reply;

 private:
  redisContext* Connect() const;
  redisContext* ThreadConnection();
  // Runs a command; throws StoreUnavailable when Redis cannot be reached twice in a row.
  Reply Run(const std::vector<std::string>& args);
  long long Eval(const std::string& sha, const std::string& body,
                 std::vector<std::string> keysAndArgs);
  void Subscribe();
  void Beat();
  void ReleaseSeatsOf(const std::string& process, std::int64_t nowMs);
  void Stop();

  std::string host_;
  int port_ = 0;
  std::string processId_;
  RoomLifetimes lifetimes_;
  Deliver deliver_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> subscriberFd_{-1};
  std::mutex subscribedMutex_;
  std::condition_variable subscribedCv_;
  bool subscribed_ = false;
  std::thread subscriber_, beat_;
};

}  // namespace pk::server
