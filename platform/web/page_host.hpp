#pragma once
// The SDL backend in a browser page: the canvas with one WebGL2 context, paced by the
// browser's animation frames; the fonts the page brings along; the safe area from the page's
// insets; links in a new tab; the game's pages beside the page; the log in the browser's console;
// the browser's WebSockets, and the match server on the page's own origin.

#include "platform/sdl/sdl_host.hpp"

namespace pk::web {

class PageHost final : public SdlHost {
 public:
  bool OpenContext(const MakeWindow& make, const SdlOptions& options) override;
  // The canvas follows the page's size, and the browser's animation frames pace it (a swap
  // interval would want emscripten's main loop before there is one).
  bool SetUpWindow(SDL_Window*) override { return false; }
  std::unique_ptr<X11Presenter> Presenter(SDL_Window*, const std::string&, bool,
                                          const Log&) override {
    return nullptr;
  }
  bool BoundsQueuedFrames() const override { return false; }
  void FirstFrameShown(SDL_Window*) override {}  // a page has no window icon
  FontFiles Fonts(const Log& log) override;
  void BeforeAudio() override {}  // Web Audio, started by the page at the first gesture
  Rect SafeArea(Vec2 drawable) const override;
  void OpenURL(const std::string& url, const Log& log) override;
  // The folder the page was loaded from, on its own origin ("https://host/games/"): the
  // game's own pages are served beside it.
  std::string PagesBase(const Log& log) override;
  void WriteLog(const std::string& line) override;
  std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) override;
  std::string DefaultPlayServer() const override;
  // Where the page was opened, its query (a room's link: `?room=CODE`) included.
  std::string PageAddress() const override;
};

}  // namespace pk::web
