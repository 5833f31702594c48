// pipkings-match-screens: plays a few moments of a match in the real renderer, offscreen, and
// saves each as a PNG, for checking the match screen's layout by eye.
//
//   pipkings-match-screens OUT_DIR [--size WxH]
//
// Writes selection.png (a chosen die with its range), enemy_range.png (an opposing die's
// range, 2P to move, texts turned), gameset.png (the banner at its peak), result_2p.png,
// result_2p_far_side.png (won by 2P, 1P playing black) and result_cpu.png (the results). The taps go straight to the director's tile handling;
// the ray cast that turns touches into tiles has its own tests.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "platform/app.hpp"
#include "platform/sdl/png_writer.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "title/match_options.hpp"

namespace {

using pk::GameSceneDirector;

constexpr float kFrame = 1.0f / 60.0f;

struct Shooter {
  pk::SdlBackend& backend;
  pk::App& app;
  std::filesystem::path dir;
  int failures = 0;

  GameSceneDirector& Director() { return *pk::FindGameSceneDirector(app.ActiveScene()); }

  void Frames(int n) {
    for (int i = 0; i < n && app.IsRunning(); ++i) app.RunFrame(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  // Runs frames until the side to move is listening.
  void ToInput() {
    for (int i = 0; i < 60 * 20; ++i) {
      GameSceneDirector& d = Director();
      if (d.nowMode == GameSceneDirector::NORMAL && d.nextMode == GameSceneDirector::NONE &&
          d.waitTimer <= 0 && d.tapWaitTimer <= 0)
        return;
      Frames(1);
    }
  }
  void ToMode(GameSceneDirector::MODE m) {
    for (int i = 0; i < 60 * 20 && Director().nowMode != m; ++i) Frames(1);
  }

  void Tap(int x, int y) {
    ToInput();
    GameSceneDirector& d = Director();
    d.ResetMovableTiles();  // as every touch does before its hit is handled
    d.tapTile(*d.tiles[x][y]);
    Frames(1);
  }

  void Shot(const std::string& name) {
    backend.CaptureNextPresent();
    Frames(1);
    const auto size = backend.ScreenSize();
    const auto file = dir / name;
    if (!pk::WritePng(file, static_cast<int>(size.x), static_cast<int>(size.y), backend.LastCapture())) {
      std::fprintf(stderr, "pipkings-match-screens: could not write %s\n", file.c_str());
      ++failures;
      return;
    }
    std::printf("%s\n", file.c_str());
  }

  // A fresh match with these options.
  void NewMatch(bool vsCpu, int cpuLv, const char* board, int playerTurnNum = 0) {
    pk::MatchOptions::vsCpuFlg = vsCpu;
    pk::MatchOptions::vsCpuLv = cpuLv;
    pk::MatchOptions::playerTurnNum = playerTurnNum;
    app.LoadScene(pk::MAIN_SCENE);
    Frames(1);
    if (board) Director().LayoutBoardForTest(board);
  }

  // A fresh match in which white's middle die takes black's king at once, played to its result.
  void KingCaptureToResult(bool vsCpu, int playerTurnNum = 0) {
    NewMatch(vsCpu, 0, "b5b4b1b3b2/5/5/5/w5w1w4w3w2", playerTurnNum);
    Tap(2, 0);
    Tap(2, 4);
    ToMode(GameSceneDirector::RESULT);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pipkings-match-screens OUT_DIR [--size WxH]\n");
    return 2;
  }
  int width = 540, height = 960;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) continue;
    std::fprintf(stderr, "pipkings-match-screens: unknown argument %s\n", a.c_str());
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const auto saves = std::filesystem::temp_directory_path() / ("pipkings-match-screens-" + std::to_string(getpid()));
  std::filesystem::create_directories(saves);

  // As a fresh install sees them after the title's load.
  pk::MatchOptions::diceTypeFlg = true;
  pk::MatchOptions::moveLineFlg = true;
  pk::MatchOptions::clearLevelAry = pk::MatchOptions::DEFAULT_CLEAR_LEVELS;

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
    app.RegisterScene(pk::MAIN_SCENE, pk::BuildMainScene);
    app.RegisterScene(pk::TITLE_SCENE, [](pk::Scene&) {});
    app.Boot(pk::MAIN_SCENE);
    Shooter s{backend, app, dir};

    // Two players: white picks up its 4 and sees where it can go.
    s.Frames(1);
    s.Director().LayoutBoardForTest("b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    s.Tap(1, 0);
    s.Seconds(0.2f);
    s.Shot("selection.png");

    // It turns a corner; black looks at where it could go next (the texts now face black).
    s.Tap(3, 2);
    s.ToInput();
    s.Tap(3, 2);
    s.Seconds(0.6f);
    s.Shot("enemy_range.png");

    // A match that ends on a king capture, at the banner's peak and at rest.
    s.KingCaptureToResult(false);
    s.Seconds(1.4f);
    s.Shot("gameset.png");
    s.Seconds(2.5f);
    s.Shot("result_2p.png");

    // 1P plays black (the board turned half a turn) and loses: the result faces 2P.
    s.KingCaptureToResult(false, 1);
    s.Seconds(4.0f);
    s.Shot("result_2p_far_side.png");

    // Against the computer: a first win at level 0.
    s.KingCaptureToResult(true);
    s.Seconds(4.0f);
    s.Shot("result_cpu.png");
    rc = s.failures ? 1 : 0;
  } catch (const pk::SdlStartError& e) {
    std::fprintf(stderr, "pipkings-match-screens: %s\n", e.what());
    rc = 1;
  }
  std::filesystem::remove_all(saves);
  return rc;
}
