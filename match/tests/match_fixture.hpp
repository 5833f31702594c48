#pragma once
// A match scene on the headless backend, driven through the real frame loop: taps are
// projected from tile and die positions through the main camera.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/grid.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "piece/unit_controller.hpp"
#include "platform/headless/headless.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"

namespace pk::testing {

// The opening with fixed faces: white king at (1, 0) and a 4 at (2, 0) facing black's king
// down the open middle column.
inline constexpr const char* KING_IN_REACH = "b5b4b1b3b2/5/5/5/w5w1w4w3w2";

// The choices the title would have made, over what its first start leaves (MatchChoices).
struct MatchSetup {
  bool vsCpu = false;
  int playerTurnNum = 0;
  int cpuLv = 0;
  bool moveLine = true;
  bool diceDots = true;
  std::array<int, MatchOptions::LEVEL_MAX> clearLevels = MatchOptions::DEFAULT_CLEAR_LEVELS;
  const char* board = nullptr;  // a board code laid out during the start-up wait
};

class MatchTest : public ::testing::Test {
 protected:
  void TearDown() override { h.reset(); }

  void Boot(const MatchSetup& setup = {}) {
    h = std::make_unique<HeadlessApp>();
    Options().Choose({.vsCpuFlg = setup.vsCpu,
                      .vsCpuLv = setup.cpuLv,
                      .playerTurnNum = setup.playerTurnNum,
                      .diceTypeFlg = setup.diceDots,
                      .moveLineFlg = setup.moveLine,
                      .clearLevelAry = setup.clearLevels});
    h->app().RegisterScene(MAIN_SCENE, BuildMainScene);
    h->app().RegisterScene("TitleScene", [](Scene&) {});
    h->app().Boot(MAIN_SCENE);
    d = FindGameSceneDirector(h->app().ActiveScene());
    ASSERT_NE(d, nullptr);
    if (setup.board) {
      ASSERT_TRUE(d->LayoutBoardForTest(setup.board));
    }
  }

  // Boots and runs to the first turn's input.
  void BootToFirstTurn(const MatchSetup& setup = {}) {
    Boot(setup);
    ASSERT_TRUE(WaitForInput());
  }

  // Steps until the side to move is read from the next frame's touch.
  bool WaitForInput(float maxSeconds = 10) {
    return h->StepUntil([this] { return d->WaitingForTap(); }, maxSeconds);
  }

  static Vec3 TileTop(GridPos c) {
    return {static_cast<float>(c.x - 2), 0.55f, static_cast<float>(c.y - 2)};
  }

  // A tap on the tile of a cell in the next frame, which runs at once.
  void TapCellNow(GridPos c) {
    ASSERT_TRUE(h->TapWorld(TileTop(c)));
    h->Step();
  }
  // The same once the side to move is listening again.
  void TapCell(GridPos c) {
    ASSERT_TRUE(WaitForInput());
    TapCellNow(c);
  }

  // A screen point whose ray passes the die and no tile, if there is one.
  std::optional<Vec2> DieOnlyPoint(const Object& die) {
    const auto centre = h->app().WorldToScreen(die.Position());
    if (!centre) return std::nullopt;
    for (float r = 0; r < 200; r += 4)
      for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) * 0.3927f;
        const Vec2 p{centre->x + r * std::cos(a), centre->y + r * std::sin(a)};
        bool die_hit = false, tile_hit = false;
        for (const RayHit& hit : h->app().RaycastAll(p)) {
          if (hit.object.get() == &die) die_hit = true;
          if (hit.name.find("Tile") != std::string::npos) tile_hit = true;
        }
        if (die_hit && !tile_hit) return p;
      }
    return std::nullopt;
  }

  // A tap that hits the die on a cell but no tile.
  void TapDieOnly(GridPos c) {
    ASSERT_TRUE(WaitForInput());
    UnitController* die = At(c);
    ASSERT_NE(die, nullptr);
    const auto p = DieOnlyPoint(die->object());
    ASSERT_TRUE(p.has_value()) << "no point shows only the die on " << c.x << "," << c.y;
    h->Tap(*p);
    h->Step();
  }

  // A tap that finds only the background collider.
  void TapBackground() {
    ASSERT_TRUE(WaitForInput());
    ASSERT_TRUE(h->TapWorld({0, -0.95f, -3.6f}));
    h->Step();
  }

  MatchOptions& Options() const { return MatchOptions::Of(h->app()); }

  UnitController* At(GridPos c) const { return dynamic_cast<UnitController*>(d->units[c.x][c.y]); }

  Colour TileColour(GridPos c) const {
    return d->tiles[c.x][c.y]->GetComponent<MeshRenderer>()->colour;
  }

  Text& TextOf(ObjectRef o) const { return *o->GetComponent<Text>(); }
  RectTransform& RectOf(ObjectRef o) const { return *o->GetComponent<RectTransform>(); }

  // Every die on the grid names its own cell, and no die is in two cells.
  void ExpectGridConsistent() const {
    std::vector<const Unit*> seen;
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        const Unit* u = d->units[x][y];
        if (!u) continue;
        EXPECT_EQ(u->Pos, (GridPos{x, y}));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), u), 0);
        seen.push_back(u);
      }
  }

  // A die of the side to move that may roll: the first not showing 1, else the first of two
  // or more kings. Rolling never ends a match.
  GridPos FreeDieOfSideToMove() const {
    const PlayerUnitData& pud = d->pudAry[d->nowPlayer];
    const Unit* u = pud.playerUnits.empty() ? pud.playerKings[0] : pud.playerUnits[0];
    return u->Pos;
  }

  // Choose a die and tap its tile again: a roll.
  void RollByTile(GridPos c) {
    TapCell(c);
    TapCell(c);
  }

  std::unique_ptr<HeadlessApp> h;
  GameSceneDirector* d = nullptr;
};

}  // namespace pk::testing
