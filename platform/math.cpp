/*
 * Builds and applies 4x4 transforms for column vectors, stored column by column: element (row,
 * col) sits at m[col * 4 + row], which puts the translation in 12 to 14. The builders set only the
 * entries that differ from the identity a new Mat4 starts as. In a product the right-hand matrix
 * acts first, so parent * local takes a child's points into the parent's space.
 */
#include "platform/math.hpp"

#include <numbers>

namespace pk {

namespace {
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
}

Vec3 Normalized(Vec3 v) {
  const float len = Length(v);
  // A zero vector has no direction and comes back as zero, without a division.
  return len > 0 ? v * (1.0f / len) : Vec3{};
}

Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Scaling(Vec3 s) {
  Mat4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

Mat4 Mat4::RotationX(float degrees) {
  const float c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
  Mat4 r;  // (0,1,0) -> (0,c,s); (0,0,1) -> (0,-s,c)
  r(1, 1) = c;
  r(2, 1) = s;
  r(1, 2) = -s;
  r(2, 2) = c;
  return r;
}

Mat4 Mat4::RotationY(float degrees) {
  const float c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
  Mat4 r;  // (0,0,1) -> (s,0,c); (1,0,0) -> (c,0,-s)
  r(0, 0) = c;
  r(2, 0) = -s;
  r(0, 2) = s;
  r(2, 2) = c;
  return r;
}

Mat4 Mat4::RotationZ(float degrees) {
  const float c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
  Mat4 r;  // (1,0,0) -> (c,s,0); (0,1,0) -> (-s,c,0)
  r(0, 0) = c;
  r(1, 0) = s;
  r(0, 1) = -s;
  r(1, 1) = c;
  return r;
}

Mat4 Mat4::Rotation(Euler e) {
  // Ry(y) * Rx(x) * Rz(z) multiplied out: this runs for every object and widget every frame.
  Mat4 r;
  // Unrotated objects skip six trigonometric calls and get the identity.
  if (e.x == 0 && e.y == 0 && e.z == 0) return r;
  const float cx = std::cos(e.x * DEG), sx = std::sin(e.x * DEG);
  const float cy = std::cos(e.y * DEG), sy = std::sin(e.y * DEG);
  const float cz = std::cos(e.z * DEG), sz = std::sin(e.z * DEG);
  r(0, 0) = cy * cz + sy * sx * sz;
  r(0, 1) = -cy * sz + sy * sx * cz;
  // The third column is where +z goes. With x = 90 and the others 0 it is (0, -1, 0), so an object
  // pitched by 90 degrees faces straight down.
  r(0, 2) = sy * cx;
  r(1, 0) = cx * sz;
  r(1, 1) = cx * cz;
  r(1, 2) = -sx;
  r(2, 0) = -sy * cz + cy * sx * sz;
  r(2, 1) = sy * sz + cy * sx * cz;
  r(2, 2) = cy * cx;
  return r;
}

Mat4 Mat4::Trs(Vec3 t, Euler r, Vec3 s) {
  Mat4 m = Rotation(r);
  for (int row = 0; row < 3; ++row) {
    // Multiplying the columns, not the rows, applies the scale before the rotation, along the
    // object's own axes. The result equals Translation * Rotation * Scaling without two full
    // matrix products.
    m.m[0 * 4 + row] *= s.x;
    m.m[1 * 4 + row] *= s.y;
    m.m[2 * 4 + row] *= s.z;
  }
  m.m[12] = t.x;
  m.m[13] = t.y;
  m.m[14] = t.z;
  return m;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  // The cotangent of half the vertical angle: 90 degrees gives 1, and a narrower view gives more,
  // which enlarges the picture.
  const float f = 1.0f / std::tan(fovYDegrees * DEG * 0.5f);
  Mat4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // With the next entry this maps z = -nearZ to -1 and z = -farZ to 1 after the divide by w.
  r(2, 2) = (farZ + nearZ) / (nearZ - farZ);
  r(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
  // Makes w equal -z, the distance in front of the camera, so the divide shrinks far things. The
  // identity's 1 in the corner must go, or it would be added to that distance.
  r(3, 2) = -1;
  r(3, 3) = 0;
  return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  Mat4 r;
  r(0, 0) = 2 / (right - left);
  r(1, 1) = 2 / (top - bottom);
  r(2, 2) = -2 / (farZ - nearZ);
  // Moves the middle of the range to 0: with left 0 and right 1080, x = 540 gives 1 - 1 = 0, and
  // the edges give -1 and 1.
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  const float* a = m;
  const float* b = o.m;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      r.m[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                           a[2 * 4 + row] * b[col * 4 + 2] + a[3 * 4 + row] * b[col * 4 + 3];
  return r;
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
  const Mat4& a = *this;
  const float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
  const float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
  const float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
  const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
  // Only projections make w differ from 1. A w of 0 has no finite point, so the undivided values
  // are returned.
  if (w != 0 && w != 1) return {x / w, y / w, z / w};
  return {x, y, z};
}

Vec3 Mat4::TransformDirection(Vec3 d) const {
  const Mat4& a = *this;
  // Leaves out the translation column, since a direction has no place. Scale still applies, so
  // callers that need unit length must normalize.
  return {a(0, 0) * d.x + a(0, 1) * d.y + a(0, 2) * d.z,
          a(1, 0) * d.x + a(1, 1) * d.y + a(1, 2) * d.z,
          a(2, 0) * d.x + a(2, 1) * d.y + a(2, 2) * d.z};
}

bool Mat4::Inverse(Mat4& out) const {
  // Gauss-Jordan with partial pivoting, in double for the small scales of shrinking dice.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = (*this)(r, c);
      // The right half starts as the identity; the row steps that turn the left half into the
      // identity turn this half into the inverse.
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    // No usable pivot means the matrix is singular, for example with a scale of 0 on one axis. The
    // caller gets false and out is left untouched.
    if (std::abs(a[pivot][col]) < 1e-12) return false;
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      if (f == 0) continue;
      // Clears this column in every other row, above and below, so no back substitution is needed
      // afterwards.
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = static_cast<float>(a[r][c + 4]);
  return true;
}

}  // namespace pk
