/*
 * Answers whether one more message, open or join may pass, by a token bucket for each connection
 * and by counts per minute for each address.
 */
#include "server/limits.hpp"

#include <algorithm>

namespace pk::server {

bool MessagePace::Take(std::chrono::steady_clock::time_point now) {
  // No earlier time means a first call, when the bucket is still full.
  if (last_ != std::chrono::steady_clock::time_point{}) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    // At 10 a second and a burst of 20, half a second adds 5 tokens; a long pause stops at 20.
    tokens_ = std::min(burst_, tokens_ + seconds * rate_);
  }
  last_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool AddressLimits::Allow(const std::string& address, Kind kind) {
  const std::int64_t minute = std::chrono::duration_cast<std::chrono::minutes>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
  std::lock_guard lock(mutex_);
  if (minute != sweptMinute_) {  // last minute's counts are no use any more
    std::erase_if(counts_, [minute](const auto& kv) { return kv.second.minute != minute; });
    sweptMinute_ = minute;
  }
  Counts& c = counts_[address];
  if (c.minute != minute) c = Counts{minute, 0, 0};
  int& used = kind == Open ? c.opens : c.joins;
  const int limit = kind == Open ? settings_.opensPerMinute : settings_.joinsPerMinute;
  if (used >= limit) return false;
  ++used;
  return true;
}

}  // namespace pk::server
