#include "piece/board_stage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "piece/board_layout.hpp"
#include "piece/lift_mark.hpp"
#include "platform/headless/headless.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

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

// The camera fit, through the engine's own projection: a window shape, and the part of it
// (fractions from the lower-left corner) the board may take.
struct FitCase {
  Vec2 screen;
  Rect area;
};

class CameraFitTest : public ::testing::TestWithParam<FitCase> {
 protected:
  // Where every view point shows, with the camera placed by the fit and turned by `roll`.
  std::vector<Vec2> Shown(const BoardCameraFit& fit, float roll, float lower = 0) {
    HeadlessOptions opt;
    opt.screen = GetParam().screen;
    HeadlessApp h(opt);
    Object* cam = nullptr;
    h.app().RegisterScene("Board", [&cam](Scene& s) { cam = &BuildBoardStage(s).camera; });
    h.app().Boot("Board");
    cam->transform.localEuler.z = roll;
    PlaceBoardCamera(*cam, fit);
    cam->transform.localPosition.y -= lower;
    EXPECT_EQ(cam->transform.localEuler, (Euler{90, 0, roll}));
    EXPECT_EQ(cam->GetComponent<Camera>()->fieldOfView, BOARD_FIELD_OF_VIEW);
    std::vector<Vec2> out;
    for (const Vec3& p : BoardViewPoints()) {
      const auto at = h.app().WorldToScreen(p);
      EXPECT_TRUE(at.has_value());
      out.push_back(at.value_or(Vec2{-1e9f, -1e9f}));
    }
    return out;
  }
  bool Inside(Vec2 p, float slack) const {
    const FitCase& c = GetParam();
    const Rect px{c.area.x * c.screen.x, c.area.y * c.screen.y, c.area.width * c.screen.x, c.area.height * c.screen.y};
    return p.x >= px.x - slack && p.x <= px.x + px.width + slack && p.y >= px.y - slack &&
           p.y <= px.y + px.height + slack;
  }
};

TEST_P(CameraFitTest, EveryPointShowsInsideTheAreaWithTheCameraAsCloseAsItCanBe) {
  const FitCase& c = GetParam();
  const BoardCameraFit fit = FitBoardCamera(c.screen.x / c.screen.y, c.area);
  ASSERT_TRUE(fit.fits);
  for (const float roll : {0.0f, 180.0f}) {  // white's view, and black's turned one
    const std::vector<Vec2> shown = Shown(fit, roll);
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const Vec2 p : shown) {
      EXPECT_TRUE(Inside(p, 0.01f)) << p.x << "," << p.y << " roll " << roll;
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
    // Centred on the area's middle across the axis it fills, and touching its edges along it.
    const Vec2 mid{(c.area.x + c.area.width / 2) * c.screen.x, (c.area.y + c.area.height / 2) * c.screen.y};
    EXPECT_NEAR((left + right) / 2, mid.x, 0.5f);
    EXPECT_NEAR((bottom + top) / 2, mid.y, 0.5f);
    // Any closer and something leaves the area.
    bool out = false;
    for (const Vec2 p : Shown(fit, roll, 0.05f)) out = out || !Inside(p, 0.01f);
    EXPECT_TRUE(out) << "roll " << roll;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WindowShapes, CameraFitTest,
    ::testing::Values(FitCase{{1080, 1920}, {0, 0, 1, 1}},                // the reference, all of it
                      FitCase{{390, 844}, {0.02f, 0.2f, 0.96f, 0.6f}},     // a phone, texts above and below
                      FitCase{{1280, 720}, {0.25f, 0.08f, 0.5f, 0.9f}},    // desktop, texts beside
                      FitCase{{2560, 1080}, {0.1f, 0.1f, 0.6f, 0.85f}},    // ultra-wide, off centre
                      FitCase{{800, 800}, {0, 0.3f, 1, 0.4f}}),            // square, a low strip
    [](const auto& tp) { return "Case" + std::to_string(tp.index); });

TEST(CameraFit, NoRoomMeansNoFitAndTheCameraStaysWhereItIs) {
  for (const Rect area : {Rect{0, 0, 0, 1}, Rect{0.2f, 0.2f, 0.5f, -0.1f}}) {
    const BoardCameraFit fit = FitBoardCamera(1, area);
    EXPECT_FALSE(fit.fits);
    Object* cam = nullptr;
    HeadlessApp h;
    h.app().RegisterScene("Board", [&cam](Scene& s) { cam = &BuildBoardStage(s).camera; });
    h.app().Boot("Board");
    const Vec3 before = cam->transform.localPosition;
    PlaceBoardCamera(*cam, fit);
    EXPECT_EQ(cam->transform.localPosition, before);
  }
  EXPECT_FALSE(FitBoardCamera(0, {0, 0, 1, 1}).fits);
}

// A board scene whose one text stands across the top in portrait and in a left column in
// landscape: the layout takes whichever leaves the board more room, and the board keeps clear
// of the text and the banner strip.
TEST(BoardLayoutTest, TakesTheArrangementWithMoreRoomAndKeepsTheBoardClear) {
  HeadlessOptions opt;
  opt.screen = {540, 960};
  HeadlessApp h(opt);
  Object* text = nullptr;
  BoardLayout* layout = nullptr;
  Object* cam = nullptr;
  h.app().RegisterScene("Board", [&](Scene& s) {
    cam = &BuildBoardStage(s).camera;
    Object& canvas = kit::MakeCanvas(s);
    text = &kit::Place(s, canvas, "text", {0.5f, 1}, {0, -200}, {1000, 300});
    layout = &s.Create("Layout").AddComponent<BoardLayout>();
    layout->canvas = canvas;
    layout->camera = *cam;
    layout->keepClear = {{*text}};
    layout->arrange = [text](const ScreenShape& shape) {
      if (shape.landscape)
        kit::Rt(*text).Set({0, 0.5f}, {420, 0}, {800, 300});
      else
        kit::Rt(*text).Set({0.5f, 1}, {0, -200}, {1000, 300});
    };
  });
  h.app().Boot("Board");
  cam->transform.localEuler.z = 180;  // black's view, turned after the layout's first fit
  for (const Vec2 screen : {Vec2{540, 960}, Vec2{1280, 720}, Vec2{800, 800}}) {
    h.backend().SetScreen(screen);
    h.Step();
    EXPECT_EQ(layout->Shape().landscape, screen.x > 1000) << screen.x;
    const Rect room = layout->Room().Inflated(0.01f);  // points may stand on its edges
    const Rect blocked = KeepClearRects(h.app(), layout->keepClear, layout->Shape().scale)[0];
    for (const Vec3& p : BoardViewPoints()) {
      const Vec2 at = *h.app().WorldToScreen(p);
      EXPECT_TRUE(room.Contains(at)) << screen.x << ": " << at.x << "," << at.y;
      EXPECT_FALSE(blocked.Contains(at)) << screen.x;
      EXPECT_GT(at.y, BannerHeight(screen)) << screen.x;
    }
    EXPECT_NEAR(cam->Position().x, -layout->Fit().position.x, 1e-4);  // still turned, mirrored
    EXPECT_NEAR(cam->Position().z, -layout->Fit().position.z, 1e-4);
  }
}

// A held die shows a frame on the tile right under it; put down, hidden or gone, nothing.
TEST_F(BoardStageTest, AHeldDieMarksTheTileUnderIt) {
  Boot({});
  UnitController* die = PlaceDie(scene(), stage->diceWhite, 0, {4, 0}, CellPosition({4, 0}));
  ASSERT_NE(die, nullptr);
  h.StepSeconds(0.5f);  // landed
  Object* mark = scene().Find("LiftMark");
  ASSERT_NE(mark, nullptr);
  auto shown = [&] {
    bool any = false;
    for (Object* bar : mark->Children()) any = any || bar->ActiveInHierarchy();
    return any;
  };
  EXPECT_FALSE(shown());
  die->SelectUnit(true);
  h.Step();
  EXPECT_TRUE(shown());
  EXPECT_NEAR(mark->Position().x, 2, 1e-4);
  EXPECT_NEAR(mark->Position().z, -2, 1e-4);
  EXPECT_GT(mark->Position().y, TILE_HEIGHT / 2);
  EXPECT_LT(mark->Position().y, TILE_HEIGHT / 2 + 0.05f);
  die->RollUnit();  // rolling from its lift: still held over its tile
  h.StepSeconds(0.7f);
  EXPECT_TRUE(shown());
  h.StepSeconds(1.5f);  // landed again
  EXPECT_FALSE(shown());
  die->SelectUnit(true);
  h.Step();
  die->object().SetActive(false);
  h.Step();
  EXPECT_FALSE(shown());
  h.app().Destroy(die->ref());
  h.Step(2);
  EXPECT_EQ(scene().Find("LiftMark"), nullptr);
}

}  // namespace
}  // namespace pk
