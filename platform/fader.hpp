#pragma once
// The scene-transition fade: cover the screen with a colour, load a scene behind it, uncover.

#include <string>
#include <vector>

#include "platform/math.hpp"

namespace pk {

struct FadeRequest {
  std::string scene;
  Colour colour;
  float speed;  // multiplier: each half lasts 1 / speed seconds
};

class SceneFader {
 public:
  enum class Phase { Idle, Covering, Uncovering };

  // Ignored (with a log line) while a fade is already running.
  void Request(std::string scene, Colour colour, float speed);

  Phase phase() const { return phase_; }
  bool IsFading() const { return phase_ != Phase::Idle; }
  // The overlay colour to draw now; alpha 0 when idle.
  Colour Overlay() const;
  // Every request taken, oldest first (tests read it).
  const std::vector<FadeRequest>& History() const { return history_; }

 private:
  friend class App;
  // Advances the fade; returns the scene to load when the cover is complete this frame.
  std::string Advance(float dt);

  Phase phase_ = Phase::Idle;
  FadeRequest current_{};
  float alpha_ = 0;
  std::vector<FadeRequest> history_;
};

}  // namespace pk
