#pragma once
// What a backend draws in 3D: the main camera, a light and mesh renderers.

#include <array>
#include <cstdint>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

enum class MeshKind {
  Box,    // unit cube centred on the object: tiles are boxes scaled flat
  Die,    // unit cube with six faces drawn from its material (1 +z, 2 -y, 3 -x, 4 +x, 5 +y, 6 -z)
  Plane,  // unit square in the object's x-z plane, facing +y: the background
};

// A face of the die mesh in the die's own axes: its value, outward normal, and the right and
// up of the picture painted on it. The cameras' view mirrors z (a left-handed picture), so each
// picture is laid out with right x up = -normal and reads unmirrored on the screen.
struct DieFace {
  int value;
  Vec3 normal, right, up;
};
// Faces 1 +z, 2 -y, 3 -x, 4 +x, 5 +y, 6 -z; opposite faces add up to 7. Face 5 (up when the
// die is not turned) reads upright with the scene's +z at the top of its picture.
const std::array<DieFace, 6>& DieFaces();

// How far each face's picture is turned, in the picture only, so that a numeral reads upright:
// the face on top with the numeral's top towards `readUp` (a direction across the board), the
// faces on the sides with their tops up. Two bits a face, face value v at bit 2 (v - 1); k
// quarter turns take the picture's up to, in turn, up, -right, -up and right. `world` is the
// die's placement (only its rotation counts). The rules' reading of the face is untouched.
std::uint32_t NumeralTurns(const Mat4& world, Vec3 readUp);

enum class Material {
  Plain,       // lit colour
  Tile,        // neutral board look; the colour is added as a glow, (0, 0, 0, 1) = none
  Background,  // backdrop with the colour as its base
  DotDiceWhite,
  DotDiceBlack,
  NumberDiceWhite,
  NumberDiceBlack,
};

// The dice whose faces show numerals rather than pips.
constexpr bool IsNumeralDie(Material m) {
  return m == Material::NumberDiceWhite || m == Material::NumberDiceBlack;
}

// The camera looks along its own +z with +y up, so the angles (90, 0, 0) look straight down
// with the scene's +z at the top of the picture; the z angle rolls it about its viewing axis.
class Camera final : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 200;
  Colour background{0.106f, 0.133f, 0.2f, 1};
  bool isMain = true;  // the first active main camera of the active scene is the main camera

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;

  void CopyStateFrom(const Component& other) override;
};

// A directional light: it shines along the object's +z.
class Light final : public Component {
 public:
  Colour colour{1, 1, 1, 1};
  float intensity = 1;
  float ambient = 0.35f;

  Vec3 Direction() const;
  void CopyStateFrom(const Component& other) override;
};

class MeshRenderer final : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  Material material = Material::Plain;
  Colour colour{1, 1, 1, 1};
  // A numeral die read from the far side of the screen (the player sitting opposite in a
  // two-player match): its numerals stand upright for them, upside down on the screen.
  bool readFromFarSide = false;

  void CopyStateFrom(const Component& other) override;
};

}  // namespace pk
