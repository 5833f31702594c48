/*
 * Tells whether a body still moves and copies settings between parts of the same type.
 */
#include "platform/physics.hpp"

namespace pk {

void BoxCollider::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const BoxCollider*>(&other)) {
    center = o->center;
    size = o->size;
  }
}

bool RigidBody::IsMoving() const {
  if (velocity.x != 0 || velocity.y != 0 || velocity.z != 0) return true;
  // The margin absorbs rounding: with a rest height of 0.95, a y of 0.95005 counts as lying still.
  return !isKinematic && useGravity && object().Position().y > restHeight + 1e-4f;
}

void RigidBody::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const RigidBody*>(&other)) {
    isKinematic = o->isKinematic;
    useGravity = o->useGravity;
    velocity = o->velocity;
    restHeight = o->restHeight;
  }
}

}  // namespace pk
