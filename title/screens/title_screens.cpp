// pipkings-title-screens: the title's four panels and a few tutorial pages in the real
// renderer, offscreen, saved as PNGs for checking the layout by eye.
//
//   pipkings-title-screens OUT_DIR [--size WxH]
//   (or title/screens/title_screens.sh [OUT_DIR] [WxH])
//
// Writes title.png, vscpu.png (progress: levels 0 to 2 cleared, 3 open), vsplayer.png,
// config.png, and tutorial_<page>_<en|ja>.png for every page, each shot while the page's
// demonstration plays.

#include <cstdio>
#include <string>

#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "title/match_options.hpp"
#include "title/title_scene.hpp"
#include "tutorial/tutorial_scene.hpp"

namespace {

constexpr const char* kTool = "pipkings-title-screens";

struct TitleShooter : pk::Shooter {
  using pk::Shooter::Shooter;

  pk::TitleSceneDirector& Title() { return *pk::FindTitleSceneDirector(app_.ActiveScene()); }
  pk::TutorialSceneDirector& Tutorial() { return *pk::FindTutorialSceneDirector(app_.ActiveScene()); }
};

}  // namespace

int main(int argc, char** argv) {
  const auto command = pk::ParseScreensCommand(kTool, argc, argv);
  if (!command) return 2;

  return pk::RunOffscreen(kTool, command->size, [&](pk::SdlBackend& backend, pk::App& app) {
    app.RegisterScene(pk::TITLE_SCENE, pk::BuildTitleScene);
    app.RegisterScene(pk::TUTORIAL_SCENE, pk::BuildTutorialScene);
    app.Save().SaveIntArray("ClearLevelAry", {2, 2, 2, 1, 0, 0, 0, 0, 0, 0});
    app.Boot(pk::TITLE_SCENE);
    TitleShooter s{kTool, backend, app, command->dir};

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
      for (int page = 0; page < pk::TutorialSceneDirector::tutorialPageMax; ++page) {
        while (s.Tutorial().tutorialPageCount < page) s.Tutorial().ClickTutorialR();
        s.Seconds(1.35f);  // popped in, the layout stood, the demonstration is under way
        char name[32];
        std::snprintf(name, sizeof name, "tutorial_%d_%s.png", page, japanese ? "ja" : "en");
        s.Shot(name);
      }
    }
    return s.failures() ? 1 : 0;
  });
}
