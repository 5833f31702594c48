// pipkings-shot: runs the game offscreen for a number of frames and saves the last one as PNG.
//
//   pipkings-shot OUT.png [FRAMES] [SCENE] [--size WxH] [--tap X,Y@FRAME]... [--lang ja|en]
//
// Frames advance by 1/60 s each. Taps are pixel positions in the picture (top-left origin),
// sent as left clicks before the given frame. The save folder is a fresh temporary one, so
// every shot starts from a new install.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/png_writer.hpp"
#include "platform/sdl/sdl_backend.hpp"

namespace {

struct Tap {
  int x, y, frame;
};

void Click(int x, int y) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    SDL_PushEvent(&e);
  }
}

int Usage() {
  std::fprintf(stderr, "usage: pipkings-shot OUT.png [FRAMES] [SCENE] [--size WxH] [--tap X,Y@FRAME]... [--lang ja|en]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string out = argv[1], scene;
  int frames = 90, width = 540, height = 960;
  std::vector<Tap> taps;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
    } else if (a == "--tap" && i + 1 < argc) {
      Tap t{};
      if (std::sscanf(argv[++i], "%d,%d@%d", &t.x, &t.y, &t.frame) != 3) return Usage();
      taps.push_back(t);
    } else if (a == "--lang" && i + 1 < argc) {
      // The system language as SDL reads it (LANG first): "ja" or "en".
      const std::string lang = argv[++i];
      setenv("LANG", (lang + ".UTF-8").c_str(), 1);
      setenv("LC_ALL", (lang + ".UTF-8").c_str(), 1);
      setenv("LANGUAGE", lang.c_str(), 1);
    } else if (positional == 0) {
      frames = std::atoi(a.c_str());
      ++positional;
    } else if (positional == 1) {
      scene = a;
      ++positional;
    } else {
      return Usage();
    }
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const auto saves = std::filesystem::temp_directory_path() / ("pipkings-shot-" + std::to_string(getpid()));
  std::filesystem::remove_all(saves);
  std::filesystem::create_directories(saves);
  int rc = 0;
  try {
    pk::SdlOptions options;
    options.width = width;
    options.height = height;
    options.pace = false;
    options.fitToDisplay = false;
    options.saveFolder = saves;
    pk::SdlBackend backend(options);
    pk::App app(backend);
    pk::RegisterScenes(app);
    if (scene.empty()) scene = pk::FirstScene(app);
    if (!app.HasScene(scene)) {
      std::fprintf(stderr, "pipkings-shot: no scene named %s\n", scene.c_str());
      return 2;
    }
    app.Boot(scene);
    for (int f = 1; f <= frames && app.IsRunning(); ++f) {
      for (const Tap& t : taps)
        if (t.frame == f) Click(t.x, t.y);
      if (f == frames) backend.CaptureNextPresent();
      app.RunFrame(1.0f / 60.0f);
    }
    const auto size = backend.ScreenSize();
    if (backend.LastCapture().empty() ||
        !pk::WritePng(out, static_cast<int>(size.x), static_cast<int>(size.y), backend.LastCapture())) {
      std::fprintf(stderr, "pipkings-shot: could not write %s\n", out.c_str());
      rc = 1;
    } else {
      std::printf("%s: %dx%d after %d frames of %s\n", out.c_str(), static_cast<int>(size.x),
                  static_cast<int>(size.y), frames, scene.c_str());
    }
  } catch (const pk::SdlStartError& e) {
    std::fprintf(stderr, "pipkings-shot: %s\n", e.what());
    rc = 1;
  }
  std::filesystem::remove_all(saves);
  return rc;
}
