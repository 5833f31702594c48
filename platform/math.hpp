#pragma once
// Small vector, colour and matrix types of the engine layer. Matrices are column-major
// (m[col * 4 + row]), the layout OpenGL takes as is.

#include <cmath>

#include "core/face.hpp"

namespace pk {

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr bool operator==(Vec2, Vec2) = default;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(Vec3, Vec3) = default;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
};

inline constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
Vec3 Normalized(Vec3 v);  // zero stays zero

// RGBA in 0..1.
struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(Colour, Colour) = default;
};

// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(Rect, Rect) = default;
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr Vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Whether the two share some area (touching edges do not count).
  constexpr bool Overlaps(Rect o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  // Grown by `by` on every side (shrunk for a negative one).
  constexpr Rect Inflated(float by) const {
    return {x - by, y - by, width + 2 * by, height + 2 * by};
  }
};

inline constexpr Vec3 ToVec3(Euler e) { return {e.x, e.y, e.z}; }
inline constexpr Euler ToEuler(Vec3 v) { return {v.x, v.y, v.z}; }

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(Vec3 t);
  static Mat4 Scaling(Vec3 s);
  static Mat4 RotationX(float degrees);
  static Mat4 RotationY(float degrees);
  static Mat4 RotationZ(float degrees);
  // Ry(y) * Rx(x) * Rz(z): turned about z first, then x, then y.
  static Mat4 Rotation(Euler e);
  // Translation * Rotation * Scaling.
  static Mat4 Trs(Vec3 t, Euler r, Vec3 s);
  // Right-handed perspective with a vertical field of view, depth to -1..1 (OpenGL).
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  // Orthographic box to the -1..1 cube.
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);

  Mat4 operator*(const Mat4& o) const;
  Vec3 TransformPoint(Vec3 p) const;      // w = 1, divided by the resulting w
  Vec3 TransformDirection(Vec3 d) const;  // w = 0
  // General inverse; returns false (and leaves out alone) when the matrix is singular.
  bool Inverse(Mat4& out) const;
};

}  // namespace pk
