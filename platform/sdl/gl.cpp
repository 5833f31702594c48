/*
 * Wraps shader programs and mesh buffers in move-only objects that own their GL names. A program
 * is compiled and linked in its constructor, which frees what it made before throwing; a mesh is
 * uploaded once, with its layout recorded in a vertex array, so drawing is one bind and one call.
 * Name 0 means nothing is owned, which is how a moved-from object is destroyed without touching
 * the new owner's. Destructors call GL too, so the context must still be current then.
 */
#include "platform/sdl/gl.hpp"

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pk {
namespace {

// The driver's message for a shader or program that failed, read the same way for both.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint id, GetIv getIv, GetLog getLog) {
  GLint len = 0;
  getIv(id, GL_INFO_LOG_LENGTH, &len);
  // GL's length counts the closing zero and is 0 when there is no log; the buffer still gets one
  // character.
  std::string log(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
  getLog(id, len, nullptr, log.data());
  return log;
}

// The first lines of every shader, for the context at hand: GLSL 3.30 core on desktop GL,
// GLSL ES 3.00 with its precisions on OpenGL ES 3 and WebGL2. The shader texts are shared.
const char* ShaderHeader() {
  return GlIsEs() ? "#version 300 es\n"
                    "precision highp float;\n"
                    "precision highp int;\n"
                    "precision highp sampler2DArray;\n"
                  : "#version 330 core\n";
}

GLuint Compile(GLenum type, const char* source) {
  const GLuint s = glCreateShader(type);
  // GL joins the two strings. #version must come before any other code, so the shared sources must
  // not carry their own.
  const char* parts[] = {ShaderHeader(), source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Read before the delete, which takes the log with it.
    const std::string log = InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(s);
    throw std::runtime_error("shader does not compile: " + log);
  }
  return s;
}

}  // namespace

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // A constructor that throws never reaches its destructor, so the vertex shader must be freed
    // here.
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Attached shaders are only marked for deletion and live as long as the program needs them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    const std::string log = InfoLog(id_, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(id_);
    id_ = 0;
    throw std::runtime_error("shader program does not link: " + log);
  }
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

// Locations belong to one program, so the cache moves along with the id.
GlProgram::GlProgram(GlProgram&& o) noexcept
    : id_(std::exchange(o.id_, 0)), uniforms_(std::move(o.uniforms_)) {}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
  if (this != &o) {
    if (id_) glDeleteProgram(id_);
    id_ = std::exchange(o.id_, 0);
    uniforms_ = std::move(o.uniforms_);
  }
  return *this;
}

GLint GlProgram::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  // A missing name is cached as -1 too, so the driver is asked once per name.
  if (it == uniforms_.end()) it = uniforms_.emplace(name, glGetUniformLocation(id_, name)).first;
  return it->second;
}

GlMesh::GlMesh(const MeshData& data) : count_(static_cast<GLsizei>(data.indices.size())) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The vertex array remembers this binding, so it must be bound first.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  constexpr auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  // Records the buffer now bound to GL_ARRAY_BUFFER. Locations 0 to 3 must match the vertex
  // shaders' inputs.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, layer)));
  // Keeps later index buffer bindings from changing this mesh.
  glBindVertexArray(0);
}

GlMesh::~GlMesh() {
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

GlMesh::GlMesh(GlMesh&& o) noexcept
    : vao_(std::exchange(o.vao_, 0)),
      vbo_(std::exchange(o.vbo_, 0)),
      ibo_(std::exchange(o.ibo_, 0)),
      count_(std::exchange(o.count_, 0)) {}

GlMesh& GlMesh::operator=(GlMesh&& o) noexcept {
  if (this != &o) {
    this->~GlMesh();
    vao_ = std::exchange(o.vao_, 0);
    vbo_ = std::exchange(o.vbo_, 0);
    ibo_ = std::exchange(o.ibo_, 0);
    count_ = std::exchange(o.count_, 0);
  }
  return *this;
}

// The caller must have a program in use; the vertex array stays bound afterwards. The null pointer
// is offset 0 in the index buffer.
void GlMesh::Draw() const {
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace pk
