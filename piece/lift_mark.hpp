#pragma once
// The frame on the board under a die that is held up, so the player sees which tile a lifted
// die belongs to when the view shows the die away from it.

#include "platform/object.hpp"

namespace pk {

class Scene;

// On its own object (not the die's: it must not turn, shrink or hide with the die): a thin
// frame on the tile top right under `die` while the die is active and raised by most of its
// lift; nothing otherwise. Goes when the die goes.
class LiftMark final : public Component {
 public:
  ObjectRef die;

  void Update() override;

  // The die is held up: shown active and higher than a hop or a roll from the board reaches.
  static bool Held(const Object& die);
};

// A "LiftMark" object with its frame for `die`.
LiftMark& MakeLiftMark(Scene& scene, Object& die);

}  // namespace pk
