/*
 * Writes each event as one line on standard error, stamped in UTC to the millisecond, under a lock
 * that keeps threads' lines apart.
 */
#include "server/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace pk::server {
namespace {
std::mutex gMutex;
}  // namespace

void Log(std::string_view line) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::lock_guard lock(gMutex);
  // The view need not end in a NUL, so its length goes with it.
  std::fprintf(stderr, "%s.%03dZ %.*s\n", stamp, static_cast<int>(ms),
               static_cast<int>(line.size()), line.data());
}

}  // namespace pk::server
