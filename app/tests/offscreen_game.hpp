#pragma once
// The whole game on SDL's offscreen driver (Mesa's llvmpipe) at one window size, its scenes
// registered, silent, unpaced, with the tests' save folder.

#include <cstdlib>
#include <memory>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/tests/render_fixture.hpp"

namespace pk::test {

class OffscreenGame {
 public:
  OffscreenGame(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlOptions options = TestOptions();
    options.width = width;
    options.height = height;
    backend = std::make_unique<SdlBackend>(options);
    KeepGlDriversLoaded();
    app = std::make_unique<App>(*backend);
    RegisterScenes(*app);
  }
  ~OffscreenGame() {
    app.reset();  // the scenes go while the window and its context still exist
    backend.reset();
  }
  OffscreenGame(const OffscreenGame&) = delete;
  OffscreenGame& operator=(const OffscreenGame&) = delete;

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n && app->IsRunning(); ++i) app->RunFrame(dt);
  }
  // The next frame, as it is shown.
  Picture Shown(float dt = 1.0f / 60) {
    backend->CaptureNextPresent();
    Frames(1, dt);
    Picture p;
    p.width = static_cast<int>(backend->ScreenSize().x);
    p.height = static_cast<int>(backend->ScreenSize().y);
    p.px = backend->LastCapture();
    return p;
  }

  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<App> app;
};

}  // namespace pk::test
