#include "core/face.hpp"

#include <cmath>

#include "core/random.hpp"

namespace pk {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(float degrees) {
  // Reduce first so that 450 or 720 degrees cost no precision.
  return std::fmod(static_cast<double>(degrees), 360.0) * (kPi / 180.0);
}

}  // namespace

int FaceValue(Euler e) {
  // The scene's up vector seen from the die: Rz^T Rx^T Ry^T (0, 1, 0). The turn about the
  // vertical axis leaves "up" alone, so e.y plays no part.
  const double ax = Radians(e.x), az = Radians(e.z);
  const double cx = std::cos(ax), sx = std::sin(ax);
  const double cz = std::cos(az), sz = std::sin(az);
  const double ux = sz * cx, uy = cz * cx, uz = -sx;

  // Face directions in the die's axes, by value 1..6: +z, -y, -x, +x, +y, -z.
  const double upness[6] = {uz, -uy, -ux, ux, uy, -uz};
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (upness[i] > upness[best]) best = i;

  const double minUp = std::cos(static_cast<double>(FACE_UP_TOLERANCE_DEG) * (kPi / 180.0));
  return upness[best] >= minUp ? best + 1 : 0;
}

Euler RollTarget(Random& rng) {
  const int i = rng.Range(0, 4);
  const int k = rng.Range(0, 4);
  return Euler{static_cast<float>(angAry[i] + 360), 0.0f, static_cast<float>(angAry[k] + 360)};
}

Euler RollValueOneTarget(Random& rng, bool flg) {
  const int k = rng.Range(0, 4);
  return Euler{flg ? 270.0f : 360.0f, 0.0f, static_cast<float>(angAry[k] + 360)};
}

Euler FaceOrientation(int value) {
  switch (value) {
    case 1:
      return {270, 0, 0};
    case 2:
      return {180, 0, 0};
    case 3:
      return {180, 0, 90};
    case 4:
      return {0, 0, 90};
    case 5:
      return {0, 0, 0};
    case 6:
      return {90, 0, 0};
    default:
      return {45, 0, 0};  // balanced on an edge: no face up
  }
}

}  // namespace pk
