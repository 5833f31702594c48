#pragma once
// The SDL backend in a desktop process: a window of its own (OpenGL 3.3 core or ES 3.0 through
// libepoxy, multisampled on a GPU, vsync), shown through X11Presenter in an X11 window, the
// window icon, fonts found by fontconfig, links through SDL, the log on standard error.

#include "platform/sdl/sdl_host.hpp"

namespace pk {

class DesktopHost final : public SdlHost {
 public:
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
  void WriteLog(const std::string& line) override;
};

// The fonts fontconfig gives for the game's faces, with what is missing logged.
FontFiles FindFonts(const SdlHost::Log& log = {});

}  // namespace pk
