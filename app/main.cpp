// pipkings: the game in a window, or in a browser page when built with emscripten. The window
// takes one option, `--server URL`: the match server for online rooms (default the local
// server's address); a page plays on the server it came from.

#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/websocket.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/sdl/web_page.hpp"
#endif

namespace {

struct Game {
  pk::SdlBackend backend;
  pk::App app{backend};

  explicit Game(pk::SdlOptions options) : backend(std::move(options)) { pk::RegisterScenes(app); }
  void Boot() { app.Boot(pk::FirstScene(app)); }
};

#ifdef __EMSCRIPTEN__

// The page: once the save folder is back from the browser's storage the game starts, and the
// browser steps it once per animation frame, in the same order as the desktop loop. Displays
// faster than the game's frame-rate target skip the animation frames that come too early.
struct Page {
  std::unique_ptr<Game> game;
  double last = 0;
  double due = 0;
};
Page page;

void StepFrame() {
  pk::App& app = page.game->app;
  const double now = page.game->backend.MonotonicSeconds();
  const double period = 1.0 / std::max(1, app.TargetFrameRate());
  if (now < page.due - period * 0.25) return;
  page.due = std::max(page.due + period, now);
  app.RunFrame(static_cast<float>(now - page.last));
  page.last = now;
  // For the page's timing (how soon the title shows), as the browser's own measures are.
  if (app.FrameCount() == 1) EM_ASM(performance.mark("pipkings: first frame"));
}

void StartGame() {
  try {
    pk::SdlOptions options;
    options.gles = true;
    options.canQuit = false;
    options.pace = false;  // the browser's animation frames pace the game
    options.fitToDisplay = false;
    // The canvas has the device's own pixels; smoothing edges on top would cost a software
    // renderer half its frame rate.
    options.samples = 0;
    options.saveFolder = pk::web::SAVE_FOLDER;
    page.game = std::make_unique<Game>(std::move(options));
    // Each finished save goes to the browser's storage at once, merged with other tabs' saves.
    pk::web::ShareSaves(page.game->app.Save());
    pk::web::ExposeLayout(page.game->app);
    page.game->Boot();
  } catch (const std::exception& e) {
    // Said as the desktop says it, and the page stops here: no frame is ever stepped.
    emscripten_console_error((std::string("pipkings: ") + e.what()).c_str());
    return;
  }
  page.last = page.due = page.game->backend.MonotonicSeconds();
  emscripten_set_main_loop(StepFrame, 0, false);
}

#endif

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef __EMSCRIPTEN__
  pk::web::LoadSaveFolder(StartGame);
  return 0;
#else
  pk::SdlOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--server" && i + 1 < argc) {
      options.playServer = argv[++i];
      if (const pk::WebSocketUrlParse url = pk::ParseWebSocketUrl(options.playServer); !url.url) {
        std::fprintf(stderr, "pipkings: --server %s: %s\n", options.playServer.c_str(), url.error.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: pipkings [--server ws://HOST:PORT/play]\n");
      return 2;
    }
  }
  try {
    Game game{std::move(options)};
    game.Boot();
    game.app.Run();
    return 0;
  } catch (const pk::SdlStartError& e) {
    std::fprintf(stderr,
                 "pipkings: %s. Start it from a desktop session, or without a display under "
                 "xvfb-run (xvfb-run -s '-screen 0 1280x1024x24' pipkings).\n",
                 e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pipkings: %s\n", e.what());
    return 1;
  }
#endif
}
