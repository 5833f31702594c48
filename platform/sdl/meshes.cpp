/*
 * Builds the box, the rounded die and the flat square as vertex and index lists from one shared
 * grid routine. Each builder gives AddFaceGrid a face, the grid lines and a function that maps
 * points of a cube from -1 to 1 to final positions and normals. Faces share no vertices, so each
 * keeps its own normals, texture coordinates and layer.
 */
#include "platform/sdl/meshes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pk {

namespace {

float AxisOf(Vec3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// A grid over one face: params run over -1..1 in both directions; `shape` maps a point of the
// cube's surface (in -1..1) to position and normal.
template <class Shape>
void AddFaceGrid(MeshData& m, const DieFace& f, const std::vector<float>& params, Shape shape) {
  // Indices count from here, so a face can be appended to a mesh that already holds others.
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const auto n = static_cast<std::uint32_t>(params.size());
  for (float b : params)
    for (float a : params) {
      const Vec3 q = f.normal + f.right * a + f.up * b;
      const float p[3] = {q.x, q.y, q.z};
      MeshVertex v{};
      shape(p, v.position, v.normal);
      v.uv[0] = (a + 1) * 0.5f;
      v.uv[1] = (b + 1) * 0.5f;
      v.layer = static_cast<float>(f.value - 1);
      m.vertices.push_back(v);
    }
  for (std::uint32_t j = 0; j + 1 < n; ++j)
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
      const std::uint32_t v00 = base + j * n + i, v10 = v00 + 1, v01 = v00 + n, v11 = v01 + 1;
      m.indices.insert(m.indices.end(), {v00, v10, v11, v00, v11, v01});
    }
}

}  // namespace

MeshData BuildBox() {
  MeshData m;
  for (const DieFace& f : DieFaces())
    AddFaceGrid(m, f, {-1.0f, 1.0f}, [&f](const float* p, float* pos, float* nrm) {
      for (int k = 0; k < 3; ++k) {
        pos[k] = p[k] * 0.5f;
        nrm[k] = AxisOf(f.normal, k);
      }
    });
  return m;
}

MeshData BuildRoundedDie(float edgeRadius) {
  const float r = std::clamp(edgeRadius, 0.0f, 0.5f);
  // Grid lines spaced evenly in angle over each rounded band, one flat quad in the middle.
  constexpr int STEPS = 2;
  std::vector<float> band;
  for (int k = 0; k <= STEPS; ++k) {
    const float phi = static_cast<float>(k) / STEPS * (std::numbers::pi_v<float> / 4);
    // The tangent makes the normals turn in even steps of 22.5 degrees: at radius 0.16 the lines
    // fall at 0.84, about 0.906 and 1.
    band.push_back((1 - r) + r * std::tan(phi));
  }
  std::vector<float> params;
  for (auto it = band.rbegin(); it != band.rend(); ++it) params.push_back(-*it);
  params.insert(params.end(), band.begin(), band.end());

  MeshData m;
  for (const DieFace& f : DieFaces())
    AddFaceGrid(m, f, params, [r, &f](const float* p, float* pos, float* nrm) {
      float inner[3], d[3], len2 = 0;
      for (int k = 0; k < 3; ++k) {
        // The nearest point of an inner cube; the surface lies r away from it along the normal. At
        // r = 0.16 the edge point (1, 1, 0) has inner (0.84, 0.84, 0) and lands near (0.477,
        // 0.477, 0).
        inner[k] = std::clamp(p[k], -(1 - r), 1 - r);
        d[k] = p[k] - inner[k];
        len2 += d[k] * d[k];
      }
      const float len = std::sqrt(len2);
      for (int k = 0; k < 3; ++k) {
        // With radius 0 the offset vanishes, and the face's own normal avoids a division by zero.
        nrm[k] = len > 1e-6f ? d[k] / len : AxisOf(f.normal, k);
        pos[k] = (inner[k] + nrm[k] * r) * 0.5f;
      }
    });
  return m;
}

MeshData BuildPlane() {
  MeshData m;
  const DieFace top{0, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  AddFaceGrid(m, top, {-1.0f, 1.0f}, [](const float* p, float* pos, float* nrm) {
    pos[0] = p[0] * 0.5f;
    pos[1] = 0;
    pos[2] = p[2] * 0.5f;
    nrm[0] = 0;
    nrm[1] = 1;
    nrm[2] = 0;
  });
  // The face value 0 gave layer -1.
  for (auto& v : m.vertices) v.layer = 0;
  return m;
}

}  // namespace pk
