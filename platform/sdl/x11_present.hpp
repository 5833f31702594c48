#pragma once
// Shows frames in an X11 window. With Mesa's software rasteriser only the changed rectangles
// are copied out of the back buffer (GLX_MESA_copy_sub_buffer): the back buffer is then never
// swapped away, so it keeps its picture for the next frame by construction, and the X server is
// sent a few small rectangles instead of the whole window.
//
// Nothing here can end the game on an X error (Xlib's own handler exits the process): the
// errors of a frame's requests are caught, logged, and the frame is shown by a plain swap.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/frame_damage.hpp"

struct SDL_Window;

namespace pk {

class X11Presenter {
 public:
  using Log = std::function<void(const std::string&)>;

  // Null where the window is not an X11 one. `copyRects`: show changed rectangles where GLX
  // offers the copy (ask only for a software rasteriser, whose swaps keep the back buffer).
  static std::unique_ptr<X11Presenter> For(SDL_Window* window, bool copyRects, Log log);
  virtual ~X11Presenter() = default;

  // Whether frames are shown by copying their changed rectangles.
  virtual bool CopiesRects() const = 0;
  // Before a frame of this size is drawn. The copies never tell the driver that the window
  // changed size, so its buffers keep the old one (and a copy past their edge is an X error);
  // a swap makes it take the window's size for the frame about to be drawn. True when that
  // happened: the new buffers hold no picture, the frame must be drawn whole.
  virtual bool Follow(int width, int height) = 0;
  // Shows a drawn frame: its rectangles copied, or the whole back buffer swapped. False after
  // an X error (logged, the frame then swapped): the next frame must be drawn whole.
  virtual bool Show(const std::vector<PixelRect>& rects) = 0;
  // A plain swap, its X errors caught and logged; false after one.
  virtual bool Swap() = 0;
  // The X errors caught so far.
  virtual int Errors() const = 0;
};

}  // namespace pk
