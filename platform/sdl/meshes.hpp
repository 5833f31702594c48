#pragma once
// The unit meshes the renderer draws, built on the CPU at start.

#include <cstdint>
#include <vector>

#include "platform/render.hpp"

namespace pk {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float layer;  // the face's value - 1 (0..5); 0 where a mesh has no faces
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, anticlockwise on screen seen from outside
                                       // through the game's views (which mirror z)
};

// The die's faces (DieFaces) carry their pictures' right and up; the meshes map the texture's
// s along the right and t along the up, t = 0 at the face's lower edge.
MeshData BuildBox();                         // unit cube centred on the origin, flat faces
MeshData BuildRoundedDie(float edgeRadius);  // unit cube with rounded edges (radius in units
                                             // of the half size, 0..0.5)
MeshData BuildPlane();                       // unit square in x-z, facing +y

}  // namespace pk
