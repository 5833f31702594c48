#pragma once
// The OpenGL functions: libepoxy on the desktop; in a page, emscripten's OpenGL ES 3.0, which
// is WebGL2.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace pk {

// Whether the current context is OpenGL ES (a page's WebGL2 always is).
inline bool GlIsEs() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return !epoxy_is_desktop_gl();
#endif
}

}  // namespace pk
