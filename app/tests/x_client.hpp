#pragma once
// A second X client beside the game's, as a window manager or a player's tools would be: it
// moves and resizes the game's window and reads back what the window shows. Xlib's names
// (None, Bool, Status, ...) stay inside x_client.cpp.

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct _XDisplay;

namespace pk::test {

class XClient {
 public:
  // The game's window, which must be an X11 one on `display`.
  XClient(const std::string& display, SDL_Window* game);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Ready() const { return display_ && window_; }
  // To (x, y) on the screen at this size; returns once the server has done it.
  void MoveResize(int x, int y, int width, int height);
  // The window's pixels, RGBA, top row first; empty when they cannot be read.
  std::vector<std::uint8_t> Shown(int width, int height);

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace pk::test
