#pragma once
// Die faces: which value points up for an orientation, and the orientations a roll aims at.

#include <array>

namespace pk {

class Random;

// Orientation in degrees. A direction d in the die's own axes points along
// Ry(y) * Rx(x) * Rz(z) * d in the scene: turned about z first, then x, then y.
struct Euler {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(Euler, Euler) = default;
};

// Face layout in the die's own axes (opposite faces add up to 7):
// 1 +z, 2 -y, 3 -x, 4 +x, 5 +y, 6 -z.
// The value of the face that points up (1..6), or 0 when no face is within
// FACE_UP_TOLERANCE_DEG of straight up (the die is not lying on a face).
int FaceValue(Euler e);
constexpr float FACE_UP_TOLERANCE_DEG = 20.0f;

// The quarter turns a roll draws its target angles from.
constexpr std::array<int, 4> angAry{90, 180, 270, 360};

// Target of a free roll: x = angAry[i] + 360, y = 0, z = angAry[k] + 360, with i drawn first,
// then k, each uniform in 0..3. Gives 1 and 6 with 1/4 each, 2..5 with 1/8 each.
Euler RollTarget(Random& rng);

// Target of the placing roll: x = 270 when flg (always 1) else 360, y = 0,
// z = angAry[k] + 360 with one draw k (4, 2, 3, 5 for k = 0..3).
Euler RollValueOneTarget(Random& rng, bool flg);

// An orientation (with angles in 0..270) that shows the value; a value outside 1..6 gives
// an orientation tilted onto an edge, which reads as 0.
Euler FaceOrientation(int value);

}  // namespace pk
