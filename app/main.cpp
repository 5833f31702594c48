// pipkings: the game in a window. It takes one option, `--server URL`: the match server for
// online rooms (default the local server's address). (A browser page has its own main,
// platform/web/web_main.cpp, and plays on the server it came from.)

#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/websocket.hpp"

int main(int argc, char** argv) {
  pk::SdlOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--server" && i + 1 < argc) {
      options.playServer = argv[++i];
      if (const pk::WebSocketUrlParse url = pk::ParseWebSocketUrl(options.playServer); !url.url) {
        std::fprintf(stderr, "pipkings: --server %s: %s\n", options.playServer.c_str(),
                     url.error.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: pipkings [--server ws://HOST:PORT/play]\n");
      return 2;
    }
  }
  try {
    pk::SdlBackend backend(std::move(options));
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
