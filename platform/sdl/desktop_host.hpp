#pragma once
// The SDL backend in a desktop process: a window of its own (OpenGL 3.3 core or ES 3.0 through
// libepoxy, multisampled on a GPU, vsync), shown through X11Presenter in an X11 window, the
// window icon, fonts found by fontconfig, links through SDL, the game's pages from the install
// (or the source tree), the log on standard error, and WebSockets through Boost.Beast on a
// thread of their own (platform/net/).

#include <memory>

#include "platform/sdl/sdl_host.hpp"

namespace pk {

class BeastWebSockets;

class DesktopHost final : public SdlHost {
 public:
  DesktopHost();
  ~DesktopHost() override;
  bool OpenContext(const MakeWindow& make, const SdlOptions& options) override;
  bool SetUpWindow(SDL_Window* window) override;
  std::unique_ptr<X11Presenter> Presenter(SDL_Window* window, const std::string& driver,
                                          bool software, const Log& log) override;
  bool BoundsQueuedFrames() const override { return true; }
  void FirstFrameShown(SDL_Window* window) override;
  FontFiles Fonts(const Log& log) override;
  void BeforeAudio() override;
  Rect SafeArea(Vec2 drawable) const override { return {0, 0, drawable.x, drawable.y}; }
  void OpenURL(const std::string& url, const Log& log) override;
  // The file: address of the installed pages: FindPagesFolder from the program's folder, this
  // tree's source copy and the prefix it installs to.
  std::string PagesBase(const Log& log) override;
  void WriteLog(const std::string& line) override;
  std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) override;
  std::string DefaultPlayServer() const override;

 private:
  std::unique_ptr<BeastWebSockets> sockets_;  // made with the first socket
};

// The fonts fontconfig gives for the game's faces, with what is missing logged.
FontFiles FindFonts(const SdlHost::Log& log = {});

}  // namespace pk
