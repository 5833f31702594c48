#include "piece/board_stage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "piece/board_layout.hpp"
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

// The camera fit, through the engine's own projection: a window shape, the part of it
// (fractions from the lower-left corner) the board may take, and the part its held dice may.
struct FitCase {
  Vec2 screen;
  Rect room, held;
};

class CameraFitTest : public ::testing::TestWithParam<FitCase> {
 protected:
  // Where the points show, with the camera placed by the fit and turned by `roll`.
  std::vector<Vec2> Shown(const BoardCameraFit& fit, float roll, const std::vector<Vec3>& points,
                          float lower = 0) {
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
    for (const Vec3& p : points) {
      const auto at = h.app().WorldToScreen(p);
      EXPECT_TRUE(at.has_value());
      out.push_back(at.value_or(Vec2{-1e9f, -1e9f}));
    }
    return out;
  }
  bool Inside(Vec2 p, Rect area, float slack) const {
    const Vec2 s = GetParam().screen;
    const Rect px{area.x * s.x, area.y * s.y, area.width * s.x, area.height * s.y};
    return p.x >= px.x - slack && p.x <= px.x + px.width + slack && p.y >= px.y - slack &&
           p.y <= px.y + px.height + slack;
  }
};

TEST_P(CameraFitTest, EveryPointShowsInsideItsAreaWithTheCameraAsCloseAsItCanBe) {
  const FitCase& c = GetParam();
  const BoardCameraFit fit = FitBoardCamera(c.screen.x / c.screen.y, c.room, c.held);
  ASSERT_TRUE(fit.fits);
  for (const float roll : {0.0f, 180.0f}) {  // white's view, and black's turned one
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const Vec2 p : Shown(fit, roll, BoardPoints())) {
      EXPECT_TRUE(Inside(p, c.room, 0.01f)) << p.x << "," << p.y << " roll " << roll;
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
    Rect heldShown{1e9f, 1e9f, -2e9f, -2e9f};
    for (const Vec2 p : Shown(fit, roll, HeldDicePoints())) {
      EXPECT_TRUE(Inside(p, c.held, 0.01f)) << "held " << p.x << "," << p.y << " roll " << roll;
      heldShown = {std::min(heldShown.x, p.x), std::min(heldShown.y, p.y),
                   std::max(heldShown.width, p.x),
                   std::max(heldShown.height, p.y)};  // corners, for now
    }
    // The board centred in its room, unless the held dice fill their area along that axis and
    // leave the camera no choice.
    const Vec2 mid{(c.room.x + c.room.width / 2) * c.screen.x,
                   (c.room.y + c.room.height / 2) * c.screen.y};
    const Rect heldArea{c.held.x * c.screen.x, c.held.y * c.screen.y, c.held.width * c.screen.x,
                        c.held.height * c.screen.y};
    const bool pinnedAcross =
        heldShown.x < heldArea.x + 0.5f && heldShown.width > heldArea.x + heldArea.width - 0.5f;
    const bool pinnedAlong =
        heldShown.y < heldArea.y + 0.5f && heldShown.height > heldArea.y + heldArea.height - 0.5f;
    if (!pinnedAcross) {
      EXPECT_NEAR((left + right) / 2, mid.x, 0.5f);
    }
    if (!pinnedAlong) {
      EXPECT_NEAR((bottom + top) / 2, mid.y, 0.5f);
    }
    EXPECT_FALSE(pinnedAcross && pinnedAlong);
    // Any closer and something leaves its area.
    bool out = false;
    for (const Vec2 p : Shown(fit, roll, BoardPoints(), 0.05f))
      out = out || !Inside(p, c.room, 0.01f);
    for (const Vec2 p : Shown(fit, roll, HeldDicePoints(), 0.05f))
      out = out || !Inside(p, c.held, 0.01f);
    EXPECT_TRUE(out) << "roll " << roll;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WindowShapes, CameraFitTest,
    ::testing::Values(
        FitCase{{1080, 1920}, {0, 0, 1, 1}, {0, 0, 1, 1}},  // the reference, all of it
        FitCase{{390, 844},
                {0.02f, 0.2f, 0.96f, 0.6f},
                {0, 0.1f, 1, 0.9f}},  // a phone, texts above and below
        FitCase{{1280, 720},
                {0.25f, 0.08f, 0.5f, 0.9f},
                {0, 0.06f, 1, 0.94f}},  // desktop, texts beside
        FitCase{{2560, 1080},
                {0.1f, 0.1f, 0.6f, 0.85f},
                {0.08f, 0.08f, 0.7f, 0.9f}},                            // ultra-wide, off centre
        FitCase{{800, 800}, {0, 0.3f, 1, 0.4f}, {0, 0.25f, 1, 0.5f}}),  // square, a low strip
    [](const auto& tp) { return "Case" + std::to_string(tp.index); });

TEST(CameraFit, NoRoomMeansNoFitAndTheCameraStaysWhereItIs) {
  for (const Rect area : {Rect{0, 0, 0, 1}, Rect{0.2f, 0.2f, 0.5f, -0.1f}}) {
    const BoardCameraFit fit = FitBoardCamera(1, area, {0, 0, 1, 1});
    EXPECT_FALSE(fit.fits);
    EXPECT_FALSE(FitBoardCamera(1, {0, 0, 1, 1}, area).fits);
    Object* cam = nullptr;
    HeadlessApp h;
    h.app().RegisterScene("Board", [&cam](Scene& s) { cam = &BuildBoardStage(s).camera; });
    h.app().Boot("Board");
    const Vec3 before = cam->transform.localPosition;
    PlaceBoardCamera(*cam, fit);
    EXPECT_EQ(cam->transform.localPosition, before);
  }
  EXPECT_FALSE(FitBoardCamera(0, {0, 0, 1, 1}, {0, 0, 1, 1}).fits);
  // The held dice would have to stand left of the board's own room.
  EXPECT_FALSE(FitBoardCamera(1, {0.6f, 0, 0.4f, 1}, {0, 0, 0.3f, 1}).fits);
}

// A held die shows exactly as HeldDicePoints say: its corners land where the corners of the
// resting die HELD_SIZE times as big land, wherever the camera stands.
TEST_F(BoardStageTest, AHeldDieShowsAsItsRestingBoxMadeHeldSizeBig) {
  Boot({});
  Camera* camera = h.app().MainCamera();
  ASSERT_NE(camera, nullptr);
  for (const Vec3 at : {Vec3{0, 11, 0.4f}, Vec3{-1.3f, 6.3f, -0.2f}}) {
    camera->object().transform.localPosition = at;
    for (const GridPos cell : {GridPos{0, 0}, GridPos{4, 4}, GridPos{3, 1}}) {
      UnitController* die = PlaceDie(scene(), stage->diceWhite, 0, cell, CellPosition(cell));
      const Vec3 rest{CellPosition(cell).x, UnitController::PUT_HEIGHT, CellPosition(cell).z};
      die->object().SetPosition(rest);
      die->SelectUnit(true);
      const Vec3 held = die->object().Position();
      const float half = DIE_SIZE / 2;
      for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? half : -half, (k & 2) ? half : -half, (k & 4) ? half : -half};
        const auto shown = h.app().WorldToScreen(held + corner);
        const auto expected = h.app().WorldToScreen(rest + corner * UnitController::HELD_SIZE);
        ASSERT_TRUE(shown && expected);
        EXPECT_NEAR(shown->x, expected->x, 0.05f) << cell.x << "," << cell.y;
        EXPECT_NEAR(shown->y, expected->y, 0.05f) << cell.x << "," << cell.y;
      }
      h.app().Destroy(die->ref());
      h.Step();
    }
  }
}

// A board scene whose one text stands across the top in portrait and in a left column in
// landscape: the layout takes whichever leaves the board more room, the board keeps clear of
// the text and the banner strip, and a held die stays inside the window above the banner.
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
    for (const Vec3& p : BoardPoints()) {
      const Vec2 at = *h.app().WorldToScreen(p);
      EXPECT_TRUE(room.Contains(at)) << screen.x << ": " << at.x << "," << at.y;
      EXPECT_FALSE(blocked.Contains(at)) << screen.x;
      EXPECT_GT(at.y, BannerHeight(screen)) << screen.x;
    }
    const Rect aboveBanner =
        Rect{0, BannerHeight(screen), screen.x, screen.y - BannerHeight(screen)}.Inflated(0.01f);
    for (const Vec3& p : HeldDicePoints()) {
      const Vec2 at = *h.app().WorldToScreen(p);
      EXPECT_TRUE(aboveBanner.Contains(at)) << screen.x << ": held " << at.x << "," << at.y;
    }
    EXPECT_NEAR(cam->Position().x, -layout->Fit().position.x, 1e-4);  // still turned, mirrored
    EXPECT_NEAR(cam->Position().z, -layout->Fit().position.z, 1e-4);
  }
}

// With the texts on one side, a balanced layout leaves the board in the middle of the window
// where that costs the board little, and beside the texts where it would cost much.
TEST(BoardLayoutTest, ABalancedBoardStandsInTheWindowsMiddleWhenItCostsLittle) {
  HeadlessOptions opt;
  opt.screen = {1920, 1080};
  HeadlessApp h(opt);
  BoardLayout* layout = nullptr;
  h.app().RegisterScene("Board", [&](Scene& s) {
    Object& cam = BuildBoardStage(s).camera;
    Object& canvas = kit::MakeCanvas(s);
    Object& text = kit::Place(s, canvas, "text", {0, 1}, {}, {});
    layout = &s.Create("Layout").AddComponent<BoardLayout>();
    layout->canvas = canvas;
    layout->camera = cam;
    layout->keepClear = {{text}};
    layout->balanced = true;
    layout->arrange = [&text](const ScreenShape& shape) {
      // A column on the left, narrow on a 16:9 window and wide on a 4:3 one.
      const float width = shape.screen.x / shape.screen.y > 1.5f ? 440 : 700;
      kit::Rt(text).Set({0, 1}, {width / 2, -300}, {width, 400});
    };
  });
  h.app().Boot("Board");
  for (const auto& [screen, middle] :
       {std::pair{Vec2{1920, 1080}, true}, std::pair{Vec2{1024, 768}, false}}) {
    h.backend().SetScreen(screen);
    h.Step();
    const Rect board = BoardOnScreen(h.app());
    EXPECT_EQ(std::abs(board.Centre().x - screen.x / 2) < 1, middle)
        << screen.x << ": " << board.Centre().x;
  }
}

}  // namespace
}  // namespace pk
