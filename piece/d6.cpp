/*
 * Maps the die's local Euler angles to a face value, looking the body up again whenever the cached
 * pointer is null.
 */
#include "piece/d6.hpp"

#include "core/face.hpp"
#include "platform/physics.hpp"

namespace pk {

void D6::Awake() { rb_ = object().GetComponent<RigidBody>(); }

RigidBody* D6::body() const {
  if (!rb_) rb_ = object().GetComponent<RigidBody>();
  return rb_;
}

int D6::Value() const {
  const int up = FaceValue(object().transform.localEuler);
  if (up == 0) {
    const RigidBody* b = body();
    if (b && b->IsMoving()) return last_;  // tumbling: keep what it showed
  }
  // A still or bodiless die with no face up stores 0 here too.
  last_ = up;
  return up;
}

}  // namespace pk
