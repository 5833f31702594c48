#include "platform/sdl/x11_present.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <epoxy/glx.h>

namespace pk {
namespace {

class GlxSubBuffer final : public SubBufferPresenter {
 public:
  GlxSubBuffer(Display* display, ::Window window) : display_(display), window_(window) {}
  void Show(const std::vector<PixelRect>& rects) override {
    for (const PixelRect& r : rects)
      glXCopySubBufferMESA(display_, window_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  }

 private:
  Display* display_;
  ::Window window_;
};

}  // namespace

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::For(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) return nullptr;
  return std::make_unique<GlxSubBuffer>(display, info.info.x11.window);
}

}  // namespace pk
