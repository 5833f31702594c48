// pipkings in a browser page: the game on the SDL backend with the page's host. Once the save
// folder is back from the browser's storage the game starts, and the browser steps it once per
// animation frame, in the same order as the desktop loop. Displays faster than the game's
// frame-rate target skip the animation frames that come too early.

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/web/page_host.hpp"
#include "platform/web/web_page.hpp"

namespace {

struct Game {
  pk::SdlBackend backend;
  pk::App app{backend};

  explicit Game(pk::SdlOptions options)
      : backend(std::move(options), std::make_unique<pk::web::PageHost>()) {
    pk::RegisterScenes(app);
  }
  void Boot() { app.Boot(pk::FirstScene(app)); }
};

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

}  // namespace

int main() {
  pk::web::LoadSaveFolder(StartGame);
  return 0;
}
