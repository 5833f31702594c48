// pipkings-title-screens: the title's four panels and a few tutorial pages in the real
// renderer, offscreen, saved as PNGs for checking the layout by eye.
//
//   pipkings-title-screens OUT_DIR [--size WxH]
//   (or title/screens/title_screens.sh [OUT_DIR] [WxH])
//
// Writes figures.txt (each panel's lowest button and arrow, the arrows at the smallest their
// breathing makes them; the tutorial's board and controls), title.png, vscpu.png (progress: levels
// 0 to 2 cleared, 3 open), vsplayer.png, config.png, the online screens in both languages
// (online_<en|ja>.png: VS PLAYER online; room_<en|ja>.png, a room waiting for the friend;
// room_unreachable_<en|ja>.png; keypad_<en|ja>.png, a code half typed; keypad_no_room_<en|ja>.png),
// and tutorial_<page>_<en|ja>.png for every page, each shot while the page's demonstration plays.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "piece/board_layout.hpp"
#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "title/room_menu.hpp"
#include "title/title_scene.hpp"
#include "tutorial/tutorial_scene.hpp"

namespace {

constexpr const char* kTool = "pipkings-title-screens";

struct TitleShooter : pk::Shooter {
  using pk::Shooter::Shooter;

  pk::TitleSceneDirector& Title() { return *pk::FindTitleSceneDirector(app_.ActiveScene()); }
  pk::RoomMenu& Room() { return *pk::FindRoomMenu(app_.ActiveScene()); }
  pk::TutorialSceneDirector& Tutorial() {
    return *pk::FindTutorialSceneDirector(app_.ActiveScene());
  }
};

// One line of figures: the lowest button and arrow shown (arrows at 0.9 of their size, the
// smallest their breathing makes them), in pixels.
void WriteControls(std::ofstream& out, const std::string& what, const pk::App& app) {
  float button = 1e9f, arrow = 1e9f;
  for (const pk::ResolvedWidget& w : pk::ResolveWidgets(app.Scenes(), app.ScreenSize())) {
    const auto* b = w.object->GetComponent<pk::Button>();
    const auto* image = w.object->GetComponent<pk::Image>();
    if (!w.visible || !b || !b->IsClickable() || !image ||
        w.screenBounds.height >= app.ScreenSize().y)
      continue;
    if (image->sprite == pk::Sprite::ArrowLeft || image->sprite == pk::Sprite::ArrowRight) {
      arrow = std::min(arrow, w.screenBounds.height / w.object->transform.localScale.y * 0.9f);
    } else {
      button = std::min(button, w.screenBounds.height);
    }
  }
  out << what << ": buttons at least " << std::lround(button) << " px tall";
  if (arrow < 1e9f) out << ", arrows at least " << std::lround(arrow) << " px";
  out << "\n";
}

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

    std::ofstream figures(command->dir / "figures.txt");
    s.Seconds(1.3f);
    s.Shot("title.png");
    WriteControls(figures, "title", app);
    s.Title().ClickVSC();
    s.Seconds(0.6f);
    s.Shot("vscpu.png");
    WriteControls(figures, "VS CPU", app);
    s.Title().ClickBack();
    s.Seconds(0.5f);
    s.Title().ClickVSP();
    s.Seconds(0.6f);
    s.Shot("vsplayer.png");
    WriteControls(figures, "VS PLAYER", app);
    // The online screens as a room would fill them, without a server, in both languages.
    namespace rt = pk::room_texts;
    const std::string link = "https://play.pipkings.example/?room=C4FK7M";
    for (const bool japanese : {false, true}) {
      const std::string lang = japanese ? "ja" : "en";
      pk::MatchOptions::Of(app).JapaneseFlg = japanese;
      s.Room().ShowLanguage();
      s.Room().ClickOnline();
      s.Seconds(0.4f);
      s.Shot("online_" + lang + ".png");
      WriteControls(figures, "VS PLAYER online, " + lang, app);
      // Each panel as a room leaves it (its figures taken), then with another status line.
      const auto panel = [&](int number, const std::string& name, const std::string& code,
                             const std::string& shownLink, const pk::OnlineText* status) {
        s.Room().ShowForTest(code, shownLink, status);
        s.Title().FadeTween(number);
        s.Seconds(0.6f);
        s.Shot(name + "_" + lang + ".png");
        WriteControls(figures, name + ", " + lang, app);
      };
      const auto again = [&](const std::string& name, const std::string& code,
                             const pk::OnlineText* status) {
        s.Room().ShowForTest(code, "", status);
        s.Frames(2);
        s.Shot(name + "_" + lang + ".png");
      };
      panel(pk::TitleSceneDirector::PANEL_ROOM, "room", "C4FK7M", link, &rt::WAITING);
      again("room_unreachable", "", &rt::UNREACHABLE);
      panel(pk::TitleSceneDirector::PANEL_KEYPAD, "keypad", "C4F", "", nullptr);
      again("keypad_no_room", "C4FK7M", &rt::NO_ROOM);
      s.Room().ShowForTest("", "", nullptr);
      s.Title().FadeTween(pk::TitleSceneDirector::PANEL_VSPLAYER);
      s.Seconds(0.5f);
    }
    s.Title().ClickBack();
    s.Seconds(0.5f);
    s.Title().ClickConfig();
    s.Seconds(0.6f);
    s.Shot("config.png");
    WriteControls(figures, "CONFIG", app);

    for (const bool japanese : {false, true}) {
      // As the title's tutorial button leaves them, in either language.
      pk::MatchOptions& options = pk::MatchOptions::Of(app);
      options.fromtitleFlg = true;
      options.JapaneseFlg = japanese;
      app.LoadScene(pk::TUTORIAL_SCENE);
      s.Frames(1);
      const pk::Vec2 screen = app.ScreenSize();
      const pk::Rect board = pk::BoardOnScreen(app);
      figures << "tutorial, " << (japanese ? "Japanese" : "English") << ": board "
              << std::lround(board.width) << " px, " << std::lround(board.width / screen.x * 100)
              << " % of the width, " << std::lround(board.height / screen.y * 100)
              << " % of the height\n";
      WriteControls(figures, std::string("tutorial, ") + (japanese ? "Japanese" : "English"), app);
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
