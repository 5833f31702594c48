#pragma once
// The unit meshes the renderer draws, built on the CPU at start.

#include <array>
#include <cstdint>
#include <vector>

namespace pk {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float layer;  // the face's value - 1 (0..5); 0 where a mesh has no faces
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, clockwise seen from outside on screen
};

// A face of the unit cube in its own axes: outward normal, and the texture's right and up
// directions. The cameras' view mirrors z (a left-handed picture), so right x up = -normal:
// that way a face seen from outside reads unmirrored on the screen.
struct CubeFace {
  int value;
  std::array<float, 3> normal, right, up;
};
// Faces 1 +z, 2 -y, 3 -x, 4 +x, 5 +y, 6 -z. Face 5 (up when the die is not turned) reads
// upright with +z at the top of the picture.
const std::array<CubeFace, 6>& DieFaces();

MeshData BuildBox();                          // unit cube centred on the origin, flat faces
MeshData BuildRoundedDie(float edgeRadius);   // unit cube with rounded edges (radius in units
                                              // of the half size, 0..0.5)
MeshData BuildPlane();                        // unit square in x-z, facing +y

}  // namespace pk
