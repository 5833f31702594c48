#pragma once
// Small OpenGL helpers: shader programs with their uniforms, and mesh buffers.

#include "platform/sdl/gl_api.hpp"

#include <string>
#include <unordered_map>

#include "platform/sdl/meshes.hpp"

namespace pk {

class GlProgram {
 public:
  GlProgram() = default;
  // Compiles and links; throws std::runtime_error with the driver's log on failure.
  GlProgram(const char* vertexSource, const char* fragmentSource);
  ~GlProgram();
  GlProgram(GlProgram&& o) noexcept;
  GlProgram& operator=(GlProgram&& o) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  void Use() const { glUseProgram(id_); }
  GLint Uniform(const char* name);  // cached; -1 when the program has no such uniform

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

// A mesh uploaded to the GPU: vertices (position, normal, uv, layer) and triangle indices.
class GlMesh {
 public:
  GlMesh() = default;
  explicit GlMesh(const MeshData& data);
  ~GlMesh();
  GlMesh(GlMesh&& o) noexcept;
  GlMesh& operator=(GlMesh&& o) noexcept;
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;

  void Draw() const;

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLsizei count_ = 0;
};

}  // namespace pk
