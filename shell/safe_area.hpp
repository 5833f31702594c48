#pragma once
// Fits an interface rectangle into the screen's safe area, once, when it starts.

#include "platform/object.hpp"

namespace pk {

// Each set flag moves that edge of the rectangle onto the safe area's edge; a clear flag keeps
// it on the screen's edge. The rectangle's parent is expected to cover the whole screen.
class SafeArea : public Component {
 public:
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;

  void Start() override;
  void Apply();
};

}  // namespace pk
