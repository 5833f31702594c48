// pipkings-match-screens: plays a few moments of a match in the real renderer, offscreen, and
// saves each as a PNG, for checking the match screen's layout by eye.
//
//   pipkings-match-screens OUT_DIR [--size WxH] [--lang ja|en]
//
// Writes figures.txt (the board's size against the window's, a tile's, the title button's, in
// a two-player match and against the computer), selection.png (a chosen die with its range),
// lifted_corner.png (white's corner die held up), roll_top.png (that die rolled, at the top of its
// jump), lifted_far_corner.png (black's far corner die held up), lifted_corner_turned.png (the same
// for 2P's corner die with 1P playing black, the board turned), enemy_range.png (an opposing die's
// range, 2P to move, texts turned), numbers_2p.png (NUMBER faces, 2P's reading from across the
// device), dialog.png (the return-to-title question, over a two-player match), gameset.png (the
// banner at its peak), result_2p.png, result_2p_far_side.png (won by 2P, 1P playing black),
// result_cpu.png (a first win), result_lose.png (a loss: RETRY alone), game_clear.png (level 9
// won), last_move.png (the computer's last move marked as the user's turn begins),
// last_move_range.png (a range in a two-player match taking in a marked tile), online_away.png
// (against a friend far away who is away just now), online_give_up.png (the TITLE button's question
// there) and online_gave_up.png (the friend gave up). The online room is a script of the server's
// messages, no server. The taps go
// straight to the director's tile handling; the ray cast that turns touches into tiles has its
// own tests.

#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/board_code.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "online/online_room.hpp"
#include "piece/board_layout.hpp"
#include "platform/app.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"

namespace {

using pk::GameSceneDirector;

constexpr const char* kTool = "pipkings-match-screens";

// The server's side of a room, scripted: a socket that opens at once and then delivers what
// the script has queued, whatever the client sends.
using ServerScript = std::shared_ptr<std::deque<std::string>>;

class ScriptedSocket final : public pk::WebSocket {
 public:
  explicit ScriptedSocket(ServerScript script) : script_(std::move(script)) {}
  void Send(std::string) override {}
  std::vector<pk::WebSocketEvent> Poll() override {
    std::vector<pk::WebSocketEvent> out;
    if (!opened_) out.push_back({pk::WebSocketEvent::Kind::Opened, {}, 0});
    opened_ = true;
    for (; !script_->empty(); script_->pop_front())
      out.push_back({pk::WebSocketEvent::Kind::Message, script_->front(), 0});
    return out;
  }
  void Close() override {}

 private:
  ServerScript script_;
  bool opened_ = false;
};

struct MatchShooter : pk::Shooter {
  using pk::Shooter::Shooter;

  GameSceneDirector& Director() { return *pk::FindGameSceneDirector(app_.ActiveScene()); }

  // Runs frames until the side to move is listening (the user's side, with usersTurn).
  void ToInput(bool usersTurn = false) {
    for (int i = 0; i < 60 * 20; ++i) {
      GameSceneDirector& d = Director();
      if (d.WaitingForTap() && (!usersTurn || d.nowPlayer == d.playerTurn)) return;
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

  // A fresh match with these options.
  void NewMatch(bool vsCpu, int cpuLv, const char* board, int playerTurnNum = 0) {
    pk::MatchOptions& options = pk::MatchOptions::Of(app_);
    options.vsCpuFlg = vsCpu;
    options.vsCpuLv = cpuLv;
    options.playerTurnNum = playerTurnNum;
    app_.LoadScene(pk::MAIN_SCENE);
    Frames(1);
    if (board) Director().LayoutBoardForTest(board);
  }

  // A match against a friend far away on `board` (white to move; this player white), its room
  // opened and joined as the server's script says; the script takes more messages after.
  ServerScript OnlineMatch(const char* board) {
    auto script = std::make_shared<std::deque<std::string>>();
    pk::wire::MatchView view;
    view.room = "C4FK7M";
    view.match = pk::MatchState(*pk::ParseBoardCode(board).board);
    view.match.TurnChange();
    view.present = {true, true};
    script->push_back(
        pk::wire::FormatServerMessage(pk::wire::Seated{true, view.room, 0, std::string(32, '0')}));
    script->push_back(pk::wire::FormatServerMessage(view));
    auto room = std::make_unique<pk::RoomClient>(
        [script](const std::string&) { return std::make_unique<ScriptedSocket>(script); },
        "ws://127.0.0.1/play");
    room->Open(pk::wire::FirstMove::First);
    for (int i = 0; i < 3 && !room->match(); ++i) room->Update(0);
    pk::OnlineRoom::Of(app_).room = std::move(room);
    app_.LoadScene(pk::MAIN_SCENE);
    Frames(1);
    return script;
  }

  // A fresh match in which white's middle die takes black's king at once, played to its result.
  void KingCaptureToResult(bool vsCpu, int playerTurnNum = 0) {
    NewMatch(vsCpu, 0, "b5b4b1b3b2/5/5/5/w5w1w4w3w2", playerTurnNum);
    Tap(2, 0);
    Tap(2, 4);
    ToMode(GameSceneDirector::RESULT);
  }
};

// One line of figures for the match as laid out now.
void WriteFigures(std::ofstream& out, const char* what, const pk::App& app,
                  const GameSceneDirector& d) {
  const pk::Vec2 screen = app.ScreenSize();
  const pk::Rect board = pk::BoardOnScreen(app);
  const auto title = pk::WidgetScreenRect(app.Scenes(), screen, *d.buttonTitle);
  const auto percent = [](float share) { return std::to_string(std::lround(share * 100)); };
  out << what << ": board " << std::lround(board.width) << " px, "
      << percent(board.width / screen.x) << " % of the width, " << percent(board.height / screen.y)
      << " % of the height; tile "
      << std::lround(board.width * pk::TILE_WIDTH / (4 + pk::TILE_WIDTH)) << " px; title button "
      << std::lround(title ? title->height : 0) << " px tall\n";
}

}  // namespace

int main(int argc, char** argv) {
  const auto command = pk::ParseScreensCommand(kTool, argc, argv);
  if (!command) return 2;

  return pk::RunOffscreen(kTool, command->size, [&](pk::SdlBackend& backend, pk::App& app) {
    // As a fresh install sees them after the title's start, in the system's language.
    pk::MatchOptions& options = pk::MatchOptions::Of(app);
    options.Choose({});
    options.DecideLanguage(app.SystemLanguage());
    app.RegisterScene(pk::MAIN_SCENE, pk::BuildMainScene);
    app.RegisterScene(pk::TITLE_SCENE, [](pk::Scene&) {});
    app.Boot(pk::MAIN_SCENE);
    MatchShooter s{kTool, backend, app, command->dir};

    std::ofstream figures(command->dir / "figures.txt");
    // Two players: white picks up its 4 and sees where it can go.
    s.Frames(1);
    WriteFigures(figures, "match, two players", app, s.Director());
    s.Director().LayoutBoardForTest("b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    s.Tap(1, 0);
    s.Seconds(0.2f);
    s.Shot("selection.png");
    s.Tap(0, 0);
    s.Seconds(0.2f);
    s.Shot("lifted_corner.png");
    // Rolled from the lift: the top of its jump, then landed again.
    s.Tap(0, 0);
    s.Seconds(0.7f);
    s.Shot("roll_top.png");
    s.ToInput();
    // Black holds up its far corner die.
    s.Tap(4, 4);
    s.Seconds(0.2f);
    s.Shot("lifted_far_corner.png");
    s.Tap(1, 4);  // black chooses its 4 and rolls it
    s.Tap(1, 4);
    s.Tap(1, 0);
    s.Seconds(0.2f);

    // It turns a corner; black looks at where it could go next (the texts now face black).
    s.Tap(3, 2);
    s.ToInput();
    s.Tap(3, 2);
    s.Seconds(0.6f);
    s.Shot("enemy_range.png");

    // NUMBER faces in a two-player match: each side's numerals stand upright for its player.
    options.diceTypeFlg = false;
    s.NewMatch(false, 0, "b6b4b1b3b2/5/5/5/w3w4w1w5w6");
    s.Tap(4, 0);
    s.Seconds(0.2f);
    s.Shot("numbers_2p.png");
    options.diceTypeFlg = true;

    // The return-to-title question over the match.
    s.Director().ClickTitle();
    s.Seconds(0.4f);
    s.Shot("dialog.png");

    // 1P plays black, so the board is turned: 2P (white) holds up its corner die.
    s.NewMatch(false, 0, "b5b4b1b3b2/5/5/5/w3w4w1w5w2", 1);
    s.Tap(4, 0);
    s.Seconds(0.2f);
    s.Shot("lifted_corner_turned.png");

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

    // The user plays black and the computer takes the king at once: LOSE, RETRY alone. Level 5,
    // as levels 2 to 4 play a random move one turn in six.
    s.NewMatch(true, 5, "b5b4b1b3b2/5/5/5/w5w1w4w3w2", 1);
    s.ToMode(GameSceneDirector::RESULT);
    s.Seconds(4.0f);
    s.Shot("result_lose.png");

    // The last level won.
    options.clearLevelAry.fill(pk::MatchOptions::LEVEL_CLEARED);
    s.NewMatch(true, 9, "b5b4b1b3b2/5/5/5/w5w1w4w3w2");
    s.Tap(2, 0);
    s.Tap(2, 4);
    s.ToMode(GameSceneDirector::RESULT);
    s.Seconds(4.0f);
    s.Shot("game_clear.png");

    // Against the computer at level 5: after its reply the user sees where it moved from and to.
    s.NewMatch(true, 5, "b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    WriteFigures(figures, "match against the computer", app, s.Director());
    s.Tap(1, 0);
    s.Tap(1, 4);
    s.ToInput(true);
    s.Shot("last_move.png");

    // Two players: black's last move marked, and white's 2 reaching the tile it landed on.
    s.NewMatch(false, 0, "b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    s.Tap(0, 0);
    s.Tap(0, 3);
    s.Tap(4, 4);
    s.Tap(4, 2);
    s.Tap(4, 0);
    s.Seconds(0.3f);
    s.Shot("last_move_range.png");

    // Online: this player's turn while the friend is away.
    pk::wire::Presence away{1, false};
    ServerScript script = s.OnlineMatch("b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    script->push_back(pk::wire::FormatServerMessage(away));
    s.ToInput();
    s.Seconds(0.5f);
    s.Shot("online_away.png");
    s.Director().ClickTitle();
    s.Seconds(0.4f);
    s.Shot("online_give_up.png");
    // The friend gives up: this player wins.
    script = s.OnlineMatch("b5b4b1b3b2/5/5/5/w3w4w1w5w2");
    script->push_back(
        pk::wire::FormatServerMessage(pk::wire::MatchEnd{0, pk::wire::EndReason::GaveUp}));
    s.ToMode(GameSceneDirector::RESULT);
    s.Seconds(4.0f);
    s.Shot("online_gave_up.png");
    return s.failures() ? 1 : 0;
  });
}
