#pragma once
// Shows only the changed rectangles of a frame in an X11 window, copying them from the back
// buffer (GLX_MESA_copy_sub_buffer, which Mesa's software rasteriser offers). The back buffer
// is then never swapped away, so it keeps its picture for the next frame by construction, and
// the X server is sent a few small rectangles instead of the whole window.

#include <memory>
#include <vector>

#include "platform/sdl/frame_damage.hpp"

struct SDL_Window;

namespace pk {

class SubBufferPresenter {
 public:
  // Null where the window is not an X11 one or its GLX lacks the extension.
  static std::unique_ptr<SubBufferPresenter> For(SDL_Window* window);
  virtual ~SubBufferPresenter() = default;
  virtual void Show(const std::vector<PixelRect>& rects) = 0;
};

}  // namespace pk
