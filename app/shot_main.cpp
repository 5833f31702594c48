// pipkings-shot: runs the game offscreen for a number of frames and saves the last one as PNG.
//
//   pipkings-shot OUT.png [FRAMES] [SCENE] [--size WxH] [--tap X,Y@FRAME]... [--lang ja|en]
//
// Frames advance by 1/60 s each. Taps are pixel positions in the picture (top-left origin),
// sent as left clicks before the given frame. The save folder is a fresh temporary one, so
// every shot starts from a new install.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/scenes.hpp"
#include "platform/app.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/sdl/sdl_backend.hpp"

namespace {

constexpr const char* kTool = "pipkings-shot";

struct Tap {
  int x, y, frame;
};

int Usage() {
  std::fprintf(stderr,
               "usage: pipkings-shot OUT.png [FRAMES] [SCENE] [--size WxH] [--tap X,Y@FRAME]... "
               "[--lang ja|en]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An option where the picture's name belongs (--help) would be taken for a file name.
  if (argc < 2 || argv[1][0] == '-') return Usage();
  std::string out = argv[1], scene;
  int frames = 90;
  pk::ShotSize size;
  std::vector<Tap> taps;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      const auto parsed = pk::ParseShotSize(argv[++i]);
      if (!parsed) return Usage();
      size = *parsed;
    } else if (a == "--tap" && i + 1 < argc) {
      Tap t{};
      if (std::sscanf(argv[++i], "%d,%d@%d", &t.x, &t.y, &t.frame) != 3) return Usage();
      taps.push_back(t);
    } else if (a == "--lang" && i + 1 < argc) {
      if (!pk::UseLanguage(argv[++i])) return Usage();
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
  // The last frame is the picture: there has to be one.
  if (frames < 1) return Usage();

  return pk::RunOffscreen(kTool, size, [&](pk::SdlBackend& backend, pk::App& app) {
    pk::RegisterScenes(app);
    if (scene.empty()) scene = pk::FirstScene(app);
    if (!app.HasScene(scene)) {
      std::fprintf(stderr, "pipkings-shot: no scene named %s\n", scene.c_str());
      return 2;
    }
    app.Boot(scene);
    pk::Shooter s{kTool, backend, app};
    const auto tapsBefore = [&](int frame) {
      for (const Tap& t : taps)
        if (t.frame == frame) pk::PushClick(t.x, t.y);
    };
    for (int f = 1; f < frames; ++f) {
      tapsBefore(f);
      s.Frames(1);
    }
    tapsBefore(frames);
    if (!s.Capture(out)) return 1;
    const auto shown = backend.ScreenSize();
    std::printf("%s: %dx%d after %d frames of %s\n", out.c_str(), static_cast<int>(shown.x),
                static_cast<int>(shown.y), frames, scene.c_str());
    return 0;
  });
}
