// gl-floor: what any OpenGL window costs in memory on this machine's driver, before the game
// adds anything: a window, a 3.3 core context and one small program drawn for a second, with
// as many software rasteriser threads as the game takes.
// The game's own peak (scripts/idle_cpu.sh) is read against it.
//
//   xvfb-run -a -s "-screen 0 540x960x24" build/rel/platform/sdl/gl-floor

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/sdl/raster_threads.hpp"

namespace {

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

GLuint Shader(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

int main() {
  pk::LimitRasteriserThreads();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gl-floor: no display (%s)\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("gl-floor", 0, 0, 540, 960, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "gl-floor: no OpenGL 3.3 context (%s)\n", SDL_GetError());
    return 1;
  }
  const long withContext = PeakKilobytes();

  const GLuint program = glCreateProgram();
  glAttachShader(program,
                 Shader(GL_VERTEX_SHADER,
                        "#version 330 core\n"
                        "void main() { vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1) - 0.5;"
                        " gl_Position = vec4(p, 0, 1); }"));
  glAttachShader(program,
                 Shader(GL_FRAGMENT_SHADER,
                        "#version 330 core\n"
                        "out vec4 colour; void main() { colour = vec4(0.1, 0.13, 0.2, 1); }"));
  glLinkProgram(program);
  glUseProgram(program);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  for (int frame = 0; frame < 60; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
  }
  glFinish();
  std::printf(
      "renderer %s: peak memory %.1f MB with a window and its context, %.1f MB once one program "
      "has drawn\n",
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
      static_cast<double>(withContext) / 1024.0, static_cast<double>(PeakKilobytes()) / 1024.0);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
