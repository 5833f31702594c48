// pipkings: the game in a window. It takes no options. (A browser page has its own main,
// platform/web/web_main.cpp.)

#include <cstdio>
#include <exception>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"

int main() {
  try {
    pk::SdlBackend backend;
    pk::App app(backend);
    pk::RegisterScenes(app);
    app.Boot(pk::FirstScene(app));
    app.Run();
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
}
