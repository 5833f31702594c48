// The match in the real renderer (SDL's offscreen driver): the computer's last move marked on
// the board when the user's turn begins, next to the user's range without covering it, and
// gone once the user moves.

#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "piece/board_stage.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "shell/match_options.hpp"

namespace pk::test {
namespace {

using D = GameSceneDirector;

// The marks' pale silver: cooler than an ivory die, far paler than a range's cyan.
bool IsMark(Rgb c) { return c.r > 120 && c.g >= c.r && c.b >= c.r + 8 && c.b - c.r < 60; }
bool IsCyan(Rgb c) { return c.g > c.r + 90 && c.b > c.r + 90; }

class MatchRenderTest : public RenderTest {
 protected:
  // Against the computer at level 5, the user playing black, from a board code.
  void Boot(const char* board) {
    MatchOptions::Of(*app_).Choose({.vsCpuFlg = true, .vsCpuLv = 5, .playerTurnNum = 1});
    app_->RegisterScene(MAIN_SCENE, BuildMainScene);
    app_->RegisterScene(TITLE_SCENE, [](Scene&) {});
    app_->Boot(MAIN_SCENE);
    d = FindGameSceneDirector(app_->ActiveScene());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->LayoutBoardForTest(board));
  }

  // Frames until the user may tap.
  bool ToUsersTurn() {
    for (int i = 0; i < 600; ++i) {
      if (d->WaitingForTap() && d->nowPlayer == d->playerTurn) return true;
      app_->RunFrame(1.0f / 30.0f);
    }
    return false;
  }

  // A click on a cell's tile, read by the next frame.
  void Tap(GridPos c) {
    const Vec3 t = CellPosition(c);
    const auto p = app_->WorldToScreen({t.x, TILE_HEIGHT / 2, t.z});
    ASSERT_TRUE(p.has_value());
    PushClick(static_cast<int>(p->x), static_cast<int>(app_->ScreenSize().y - p->y));
    app_->RunFrame(1.0f / 60.0f);
  }

  // How many of a tile's four corners the picture shows ticked, looking at the middle of each
  // arm of each tick.
  int TickedCorners(const Picture& pic, GridPos c) const {
    constexpr float along = 0.5f - LastMoveMark::TICK_LENGTH / 2;
    int n = 0;
    for (const float sx : {-1.0f, 1.0f})
      for (const float sz : {-1.0f, 1.0f}) {
        bool ticked = false;
        for (const Vec2 arm : {Vec2{sx * along, sz * 0.5f}, Vec2{sx * 0.5f, sz * along}})
          ticked |= Shows(pic, c, arm, IsMark);
        n += ticked ? 1 : 0;
      }
    return n;
  }
  // How many of a tile's four sides show its top glowing cyan just inside the rim.
  int CyanRims(const Picture& pic, GridPos c) const {
    int n = 0;
    for (const Vec2 side : {Vec2{0.42f, 0}, Vec2{-0.42f, 0}, Vec2{0, 0.42f}, Vec2{0, -0.42f}})
      n += Shows(pic, c, side, IsCyan) ? 1 : 0;
    return n;
  }
  bool Shows(const Picture& pic, GridPos c, Vec2 offset, bool (*is)(Rgb)) const {
    const Vec3 t = CellPosition(c);
    const auto p = app_->WorldToScreen({t.x + offset.x, TILE_HEIGHT / 2, t.z + offset.y});
    return p && is(pic.At(*p));
  }

  // Ticked corners of the tiles that share no side or corner with the given ones.
  int TickedElsewhere(const Picture& pic, GridPos a, GridPos b) const {
    int n = 0;
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        const GridPos c{x, y};
        const auto near = [c](GridPos m) {
          return std::max(std::abs(c.x - m.x), std::abs(c.y - m.y)) <= 1;
        };
        if (!near(a) && !near(b)) n += TickedCorners(pic, c);
      }
    return n;
  }

  D* d = nullptr;
};

TEST_F(MatchRenderTest, ComputersLastMoveIsMarkedUntilTheUserMoves) {
  // White (the computer) opens by taking black's 4 with its own 4.
  Boot("b5b4b1b3b2/5/5/5/w3w4w1w5w2");
  const GridPos from{1, 0}, to{1, 4};
  ASSERT_TRUE(ToUsersTurn());
  ASSERT_TRUE(d->units[to.x][to.y] && d->units[to.x][to.y]->Type == 0)
      << "the computer played otherwise";

  Picture pic = Frames(1);
  EXPECT_GE(TickedCorners(pic, from), 2) << pic.Save("last_move");
  EXPECT_GE(TickedCorners(pic, to), 2);
  EXPECT_EQ(TickedElsewhere(pic, from, to), 0);
  EXPECT_EQ(CyanRims(pic, to), 0);

  // Black's king looks at taking the 4 back: its range glows around the die, the ticks stay.
  Tap({2, 4});
  ASSERT_TRUE(ToUsersTurn());
  pic = Frames(1);
  EXPECT_GE(CyanRims(pic, to), 1) << pic.Save("last_move_range");
  EXPECT_GE(TickedCorners(pic, to), 2);
  EXPECT_GE(TickedCorners(pic, from), 2);

  // It does: the ticks go as the move starts.
  ASSERT_TRUE(ToUsersTurn());
  Tap(to);
  EXPECT_EQ(d->nextMode, D::NONE);
  ASSERT_EQ(d->nowMode, D::TURN_CHANGE);
  pic = Frames(1);
  int ticked = 0;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) ticked += TickedCorners(pic, {x, y});
  EXPECT_EQ(ticked, 0) << pic.Save("after_the_users_move");
}

}  // namespace
}  // namespace pk::test
