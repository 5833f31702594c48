#pragma once
// Where the time to the first frame goes. With PIPKINGS_PROFILE_START=1 in the environment the
// backend notes each phase of its start-up and writes one developer-log line once the first
// frame is shown, e.g.
//   start-up: process 21 ms, sdl 40 ms, window 18 ms, fonts 9 ms, ... first frame shown at 214 ms
// "process" runs from the process's start (loading and linking the libraries) to the backend.

#include <chrono>
#include <string>
#include <vector>

namespace pk {

class StartProfile {
 public:
  // Whether PIPKINGS_PROFILE_START asks for the line (set and not "0").
  static bool Wanted();

  StartProfile();  // the first phase starts when the process did
  // Ends the phase running now under this name; the next one starts.
  void Mark(const char* phase);
  // The phases so far, and the time since the process started.
  std::string Line() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_;
  double sinceProcessStart_ = 0;  // seconds, at last_
  std::vector<std::pair<std::string, double>> phases_;
};

}  // namespace pk
