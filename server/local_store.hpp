#pragma once
// Rooms in the process: a map under one lock. Deliveries are handed on under the same lock, so
// every session hears a room's changes in the order they were made.

#include <chrono>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "server/store.hpp"

namespace pk::server {

class LocalStore final : public RoomStore {
 public:
  using Deliver = std::function<void(std::vector<Delivery>)>;
  LocalStore(RoomLifetimes lifetimes, Deliver deliver);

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

  std::size_t RoomCount();

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    RoomRecord record;
    Clock::time_point expires;
  };
  // The live room, or nullptr (an expired one is dropped here).
  Entry* Find(const std::string& code);
  void Touch(Entry& entry);
  void Sweep();

  RoomLifetimes lifetimes_;
  Deliver deliver_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> rooms_;
  Clock::time_point nextSweep_ = Clock::now();
};

}  // namespace pk::server
