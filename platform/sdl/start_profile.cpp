#include "platform/sdl/start_profile.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pk {
namespace {

// Seconds since this process started, from the kernel's start time (in clock ticks since
// boot, so to a hundredth of a second); 0 where /proc does not tell.
double SecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in field 2 may hold spaces; the fields after it are plain numbers.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return 0;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double started =
      static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  const double up = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  return up > started ? up - started : 0;
}

long Ms(double seconds) { return std::lround(seconds * 1000.0); }

}  // namespace

bool StartProfile::Wanted() {
  const char* v = std::getenv("PIPKINGS_PROFILE_START");
  return v && *v && std::string(v) != "0";
}

StartProfile::StartProfile() : last_(Clock::now()), sinceProcessStart_(SecondsSinceProcessStart()) {
  phases_.emplace_back("process", sinceProcessStart_);
}

void StartProfile::Mark(const char* phase) {
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  sinceProcessStart_ += seconds;
  phases_.emplace_back(phase, seconds);
}

std::string StartProfile::Line() const {
  std::string line = "start-up:";
  for (const auto& [name, seconds] : phases_)
    line += " " + name + " " + std::to_string(Ms(seconds)) + " ms,";
  line.back() = ';';
  return line + " first frame shown at " + std::to_string(Ms(sinceProcessStart_)) + " ms";
}

}  // namespace pk
