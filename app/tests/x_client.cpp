/*
 * Opens a second connection to the X server and uses it to act on the game's window by id. The
 * window stays the game's, so only the connection is closed at the end. Ready() must hold before
 * MoveResize or Shown, which use display_ as it is.
 */
#include "app/tests/x_client.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pk::test {

XClient::XClient(const std::string& display, SDL_Window* game) {
  SDL_SysWMinfo info;
  // SDL reads the caller's version from the struct first, and the query fails without it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(game, &info) || info.subsystem != SDL_SYSWM_X11) return;
  window_ = info.info.x11.window;
  display_ = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

void XClient::MoveResize(int x, int y, int width, int height) {
  XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  // Xlib only queues the request; this flushes it and waits, leaving incoming events queued.
  XSync(display_, False);
}

std::vector<std::uint8_t> XClient::Shown(int width, int height) {
  std::vector<std::uint8_t> px;
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return px;
  // A channel from its mask, whatever the visual's order.
  const auto channel = [](unsigned long v, unsigned long mask) {
    // With no bit set, the loop below would never end.
    if (!mask) return std::uint8_t{0};
    while (!(mask & 1)) {
      mask >>= 1;
      v >>= 1;
    }
    // Scales to 0..255: mask 0xF800 is now 31, so 16 gives 4080 / 31 = 131 and 31 gives 255.
    return static_cast<std::uint8_t>((v & mask) * 255 / mask);
  };
  px.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      std::uint8_t* o =
          px.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
      o[0] = channel(v, image->red_mask);
      o[1] = channel(v, image->green_mask);
      o[2] = channel(v, image->blue_mask);
      o[3] = 255;
    }
  XDestroyImage(image);
  return px;
}

}  // namespace pk::test
