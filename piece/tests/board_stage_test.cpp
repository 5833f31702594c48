#include "piece/board_stage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"
#include "shell/sound_manager.hpp"

namespace pk {
namespace {

struct Laid {
  GridPos cell;
  int type;
  Vec3 pos;
};

class BoardStageTest : public ::testing::Test {
 protected:
  void Boot(BoardView view) {
    h.app().RegisterScene("Board", [this, view](Scene& s) {
      BuildSoundManager(s);
      stage = std::make_unique<BoardStage>(BuildBoardStage(s, view));
    });
    h.app().Boot("Board");
    h.Step();
  }
  Scene& scene() { return h.app().ActiveScene(); }

  HeadlessApp h;
  std::unique_ptr<BoardStage> stage;
};

TEST_F(BoardStageTest, TilesCoverTheBoardAndDiceStandOnTheHomeRowsColumnByColumn) {
  Boot({});
  TileGrid tiles{};
  Units units{};
  std::vector<Laid> laid;
  LayOutBoard(scene(), &stage->tilePrefab, tiles, units, [&](GridPos cell, int type, Vec3 pos) {
    laid.push_back({cell, type, pos});
    return PlaceDie(scene(), type == 0 ? stage->diceWhite : stage->diceBlack, type, cell, pos);
  });

  const std::vector<GridPos> order{{0, 0}, {0, 4}, {1, 0}, {1, 4}, {2, 0},
                                   {2, 4}, {3, 0}, {3, 4}, {4, 0}, {4, 4}};
  ASSERT_EQ(laid.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(laid[i].cell, order[i]) << i;
    EXPECT_EQ(laid[i].type, order[i].y == 0 ? 0 : 1) << i;
    EXPECT_EQ(laid[i].pos, CellPosition(order[i])) << i;
  }
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      ASSERT_TRUE(tiles[x][y]) << x << "," << y;
      EXPECT_EQ(tiles[x][y]->Position(), CellPosition({x, y}));
      const bool home = y == 0 || y == TILE_Y - 1;
      ASSERT_EQ(units[x][y] != nullptr, home) << x << "," << y;
      if (home) {
        EXPECT_EQ(units[x][y]->Pos, (GridPos{x, y}));
        EXPECT_EQ(units[x][y]->Type, y == 0 ? 0 : 1);
      }
    }
  EXPECT_EQ(CellPosition({0, 0}), (Vec3{-2, 0, -2}));
  EXPECT_EQ(CellPosition({4, 3}), (Vec3{2, 0, 1}));
}

// Whatever scale a scene shows its dice at, their mesh keeps the board's die size.
class DieScaleTest : public BoardStageTest, public ::testing::WithParamInterface<float> {};

TEST_P(DieScaleTest, TheDieMeshKeepsTheBoardSize) {
  const float dieScale = GetParam();
  Boot({.dieScale = dieScale});
  for (Object* prefab : {&stage->diceWhite, &stage->diceBlack}) {
    const Object& die = scene().Instantiate(*prefab, {0, 1, 0}, {});
    EXPECT_FLOAT_EQ(die.transform.localScale.x, dieScale);
    EXPECT_NE(die.GetComponent<UnitController>(), nullptr);
    const auto* mesh = die.GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    const Object& holder = mesh->object();
    const float meshScale = &holder == &die ? 1 : holder.transform.localScale.x;
    EXPECT_NEAR(dieScale * meshScale, DIE_SIZE, 1e-6f);
  }
}

INSTANTIATE_TEST_SUITE_P(MatchAndTutorial, DieScaleTest, ::testing::Values(DIE_SIZE, 0.45f));

}  // namespace
}  // namespace pk
