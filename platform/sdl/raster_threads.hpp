#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace pk {

// Mesa's software rasteriser starts a thread per core. The game's frames mostly shade a few
// small rectangles, for which waking many threads costs more than the shading; four still
// draw a whole frame within a 60 Hz frame. A setting of the user's own stands. Header-only,
// so gl-floor sets the same without loading the game's libraries.
inline void LimitRasteriserThreads() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  setenv("LP_NUM_THREADS", std::to_string(std::min(4u, cores)).c_str(), 0);
}

}  // namespace pk
