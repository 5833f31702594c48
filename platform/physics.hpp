#pragma once
// The light physics of the dice and the ray cast through the main camera.

#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

// A box in the object's own axes (scaled with it). Tiles, dice and the background collider.
class BoxCollider final : public Component {
 public:
  Vec3 center{};
  Vec3 size{1, 1, 1};

  void CopyStateFrom(const Component& other) override;
};

// A kinematic body is moved only by its transform. A dynamic one above its rest height falls
// under gravity and stops on it, velocity zeroed; a body never sinks below its rest height.
class RigidBody final : public Component {
 public:
  static constexpr float GRAVITY = 9.81f;

  bool isKinematic = false;
  bool useGravity = true;
  Vec3 velocity{};
  float restHeight = 0.95f;  // world y of the object's origin when lying on its tile

  // Moving: velocity not zero, or dynamic and still above the rest height.
  bool IsMoving() const;

  void CopyStateFrom(const Component& other) override;
};

struct RayHit {
  ObjectRef object;
  std::string name;
  Vec3 point;      // world position where the ray enters the collider
  float distance;  // from the camera
};

}  // namespace pk
