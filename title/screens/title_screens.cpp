// pipkings-title-screens: the title's four panels and a few tutorial pages in the real
// renderer, offscreen, saved as PNGs for checking the layout by eye.
//
//   pipkings-title-screens OUT_DIR [--size WxH]
//   (or title/screens/title_screens.sh [OUT_DIR] [WxH])
//
// Writes title.png, vscpu.png (progress: levels 0 to 2 cleared, 3 open), vsplayer.png,
// config.png, and tutorial_<page>_<en|ja>.png for pages 0, 5, 7, 9 and 13, each shot while the
// page's demonstration plays.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/sdl/png_writer.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "title/title_scene.hpp"
#include "tutorial/tutorial_scene.hpp"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

struct Shooter {
  pk::SdlBackend& backend;
  pk::App& app;
  std::filesystem::path dir;
  int failures = 0;

  void Frames(int n) {
    for (int i = 0; i < n && app.IsRunning(); ++i) app.RunFrame(FRAME);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / FRAME + 0.5f)); }

  void Shot(const std::string& name) {
    backend.CaptureNextPresent();
    Frames(1);
    const auto size = backend.ScreenSize();
    const auto file = dir / name;
    if (!pk::WritePng(file, static_cast<int>(size.x), static_cast<int>(size.y), backend.LastCapture())) {
      std::fprintf(stderr, "pipkings-title-screens: could not write %s\n", file.c_str());
      ++failures;
      return;
    }
    std::printf("%s\n", file.c_str());
  }

  pk::TitleSceneDirector& Title() { return *pk::FindTitleSceneDirector(app.ActiveScene()); }
  pk::TutorialSceneDirector& Tutorial() { return *pk::FindTutorialSceneDirector(app.ActiveScene()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pipkings-title-screens OUT_DIR [--size WxH]\n");
    return 2;
  }
  int width = 540, height = 960;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) continue;
    std::fprintf(stderr, "pipkings-title-screens: unknown argument %s\n", a.c_str());
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const auto saves = std::filesystem::temp_directory_path() / ("pipkings-title-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(saves);

  int rc = 0;
  try {
    pk::SdlOptions options;
    options.width = width;
    options.height = height;
    options.pace = false;
    options.fitToDisplay = false;
    options.audio = false;
    options.saveFolder = saves;
    pk::SdlBackend backend(options);
    pk::App app(backend);
    app.RegisterScene(pk::TITLE_SCENE, pk::BuildTitleScene);
    app.RegisterScene(pk::TUTORIAL_SCENE, pk::BuildTutorialScene);
    app.Save().SaveIntArray("ClearLevelAry", {2, 2, 2, 1, 0, 0, 0, 0, 0, 0});
    app.Boot(pk::TITLE_SCENE);
    Shooter s{backend, app, dir};

    s.Seconds(1.3f);
    s.Shot("title.png");
    s.Title().ClickVSC();
    s.Seconds(0.6f);
    s.Shot("vscpu.png");
    s.Title().ClickBack();
    s.Seconds(0.5f);
    s.Title().ClickVSP();
    s.Seconds(0.6f);
    s.Shot("vsplayer.png");
    s.Title().ClickBack();
    s.Seconds(0.5f);
    s.Title().ClickConfig();
    s.Seconds(0.6f);
    s.Shot("config.png");

    for (const bool japanese : {false, true}) {
      pk::MatchOptions::fromtitleFlg = true;
      pk::MatchOptions::JapaneseFlg = japanese;
      app.LoadScene(pk::TUTORIAL_SCENE);
      s.Frames(1);
      for (const int page : {0, 5, 7, 9, 13}) {
        while (s.Tutorial().tutorialPageCount < page) s.Tutorial().ClickTutorialR();
        s.Seconds(1.35f);  // popped in, the layout stood, the demonstration is under way
        s.Shot("tutorial_" + std::to_string(page) + (japanese ? "_ja.png" : "_en.png"));
      }
    }
    rc = s.failures ? 1 : 0;
  } catch (const pk::SdlStartError& e) {
    std::fprintf(stderr, "pipkings-title-screens: %s\n", e.what());
    rc = 1;
  }
  std::filesystem::remove_all(saves);
  return rc;
}
