/*
 * Runs a fade as a small state machine driven by the frame time. A request starts the cover at
 * alpha 0, Advance raises it to 1, hands back the scene name and then lowers it to 0, while
 * Overlay turns the same alpha into the colour to draw.
 */
#include "platform/fader.hpp"

#include <algorithm>

namespace pk {

void SceneFader::Request(std::string scene, Colour colour, float speed) {
  // A speed of zero or less becomes 1, as otherwise alpha would never reach its end and the fade
  // would not finish.
  current_ = {std::move(scene), colour, speed > 0 ? speed : 1.0f};
  history_.push_back(current_);
  phase_ = Phase::Covering;
  alpha_ = 0;
}

Colour SceneFader::Overlay() const {
  if (phase_ == Phase::Idle) return {current_.colour.r, current_.colour.g, current_.colour.b, 0};
  return {current_.colour.r, current_.colour.g, current_.colour.b, current_.colour.a * alpha_};
}

std::string SceneFader::Advance(float dt) {
  switch (phase_) {
    case Phase::Idle:
      return {};
    case Phase::Covering:
      alpha_ = std::min(1.0f, alpha_ + dt * current_.speed);
      if (alpha_ >= 1.0f) {
        // Changing phase here makes the name come back from one call only, so the scene is
        // requested once per fade. At speed 2 that is after half a second.
        phase_ = Phase::Uncovering;
        return current_.scene;
      }
      return {};
    case Phase::Uncovering:
      alpha_ = std::max(0.0f, alpha_ - dt * current_.speed);
      if (alpha_ <= 0.0f) phase_ = Phase::Idle;
      return {};
  }
  return {};
}

}  // namespace pk
