#pragma once
// The die's own reading of its upper face.

#include "platform/object.hpp"

namespace pk {

class RigidBody;

// Reports the value of the face that points up, read from the die's orientation:
//   - the exact value (1..6) while a face points up, so a die lying still on its tile reads true;
//   - 0 when the die lies still and no face points up closely enough (balanced on an edge);
//   - while the body is moving and no face points up (tumbling), the value it read last.
// Our physics never turns a body, so a die that drops straight after a roll already reads the
// face it will land on: the director's next step sees a finished roll's value.
class D6 final : public Component {
 public:
  void Awake() override;

  // 1..6, or 0. Reads the orientation every call; cheap.
  int Value() const;
  // The last value Value() reported (5 before the first reading: a die starts unrotated).
  int LastValue() const { return last_; }

 private:
  RigidBody* body() const;
  mutable RigidBody* rb_ = nullptr;
  mutable int last_ = 5;
};

}  // namespace pk
