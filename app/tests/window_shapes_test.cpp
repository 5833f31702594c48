// The whole game on SDL's offscreen driver at every window shape it is played in: phones from
// 9:21 to 9:16 held upright and sideways, tablets both ways, square, desktop 16:9 and
// ultra-wide 21:9, and a phone at a display scale of 2. On each: the board fills its room
// (85 % of an upright phone's width, 65 % of any other window's short side), centred in it,
// clear of the texts and buttons; a die held up on any cell stays whole inside the window, and
// it and a roll's top show no bigger than 1.5 and 2 times their resting size; a tap on a corner
// tile chooses that tile's die and a tap anywhere on a held die's picture rolls it; buttons and
// arrows are big enough for a finger on a phone; the full-window layers reach every edge;
// every text fits its box; the title's panels stay on screen.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "match/online_texts.hpp"
#include "piece/board_layout.hpp"
#include "piece/board_stage.hpp"
#include "piece/unit_controller.hpp"
#include "platform/backend.hpp"
#include "platform/frame_view.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/screen_layout.hpp"
#include "shell/widget_kit.hpp"
#include "title/room_menu.hpp"
#include "title/title_scene.hpp"
#include "title/title_scene_director.hpp"
#include "tutorial/tutorial_scene.hpp"
#include "tutorial/tutorial_scene_director.hpp"

namespace pk::test {
namespace {

struct Shape {
  const char* name;
  int width, height;       // drawable pixels
  float displayScale = 1;  // drawable pixels per window point
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

const Shape SHAPES[] = {
    {"Phone360x640", 360, 640},
    {"Phone360x800", 360, 800},
    {"Phone9x21", 360, 840},
    {"Phone390x844", 390, 844},
    {"Phone390x844HighDpi", 780, 1688, 2},
    {"Phone540x1170", 540, 1170},
    {"Reference540x960", 540, 960},
    {"PhoneSideways844x390", 844, 390},
    {"PhoneSideways640x360", 640, 360},
    {"TabletPortrait", 768, 1024},
    {"TabletLandscape", 1024, 768},
    {"Square", 800, 800},
    {"Square1080", 1080, 1080},
    {"Window1100x1000", 1100, 1000},  // near-square desktop windows
    {"Window1200x1000", 1200, 1000},
    {"Desktop1280x720", 1280, 720},
    {"Desktop1920x1080", 1920, 1080},
    {"UltraWide2560x1080", 2560, 1080},
};

// Every die on its home row, the four corners included.
constexpr const char* FULL_BOARD = "b2b4b1b3b5/5/5/5/w5w4w1w3w2";
constexpr GridPos CORNERS[] = {{0, 4}, {4, 4}, {0, 0}, {4, 0}};

// A phone, held either way: its short side no longer than a phone's, in window points.
bool IsPhone(const Shape& s) {
  return static_cast<float>(std::min(s.width, s.height)) / s.displayScale <= 600;
}
bool IsUprightPhone(const Shape& s) { return IsPhone(s) && s.height > s.width; }

bool CoversWindow(const Rect& r, Vec2 size) {
  return std::abs(r.x) < 0.5f && std::abs(r.y) < 0.5f && std::abs(r.width - size.x) < 0.5f &&
         std::abs(r.height - size.y) < 0.5f;
}
std::string Describe(const Rect& r) {
  std::ostringstream
      os;  // not "(" + std::to_string(...): GCC 12 at -O3 misreads that as an overlapping copy
  os << "(" << static_cast<int>(r.x) << "," << static_cast<int>(r.y) << " "
     << static_cast<int>(r.width) << "x" << static_cast<int>(r.height) << ")";
  return os.str();
}

class WindowShapeTest : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlOptions options = TestOptions();
    options.width = GetParam().width;
    options.height = GetParam().height;
    backend_ = std::make_unique<SdlBackend>(options);
    KeepGlDriversLoaded();
    app_ = std::make_unique<App>(*backend_);
    RegisterScenes(*app_);
    ASSERT_EQ(backend_->ScreenSize(), Size());
  }
  void TearDown() override {
    app_.reset();
    backend_.reset();
  }

  Vec2 Size() const {
    return {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
  }
  Rect Window() const { return {0, 0, Size().x, Size().y}; }
  void Frames(int n = 1, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) app_->RunFrame(dt);
  }
  Picture Draw() {
    backend_->CaptureNextPresent();
    Frames();
    Picture p;
    p.width = GetParam().width;
    p.height = GetParam().height;
    p.px = backend_->LastCapture();
    return p;
  }

  // The screen rectangle of a widget as laid out now (empty when it is not shown).
  Rect WidgetRect(const Object& o) const {
    return WidgetScreenRect(app_->Scenes(), app_->ScreenSize(), o).value_or(Rect{});
  }
  // The screen rectangle of a mesh's unit box through the main camera.
  Rect MeshRect(const Object& mesh) const {
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    const Mat4 world = mesh.WorldMatrix();
    for (int k = 0; k < 8; ++k) {
      const Vec3 corner{(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f};
      const auto p = app_->WorldToScreen(world.TransformPoint(corner));
      if (!p) return {-1e9f, -1e9f, 2e9f, 2e9f};  // behind the camera: nowhere on screen
      left = std::min(left, p->x);
      right = std::max(right, p->x);
      bottom = std::min(bottom, p->y);
      top = std::max(top, p->y);
    }
    return {left, bottom, right - left, top - bottom};
  }
  Rect DieRect(const UnitController& die) const {
    return MeshRect(die.object().GetComponentInChildren<MeshRenderer>()->object());
  }
  // Where the die's upper face shows (the die unturned, or turned by quarter turns).
  Rect TopFace(const UnitController& die) const {
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    const Vec3 c = die.object().Position();
    const float half = DIE_SIZE / 2;
    for (const float x : {-half, half})
      for (const float z : {-half, half})
        if (const auto p = app_->WorldToScreen({c.x + x, c.y + half, c.z + z})) {
          left = std::min(left, p->x);
          right = std::max(right, p->x);
          bottom = std::min(bottom, p->y);
          top = std::max(top, p->y);
        }
    return {left, bottom, right - left, top - bottom};
  }

  // Inside the window and clear of every rectangle of `widgets`, above the banner strip.
  void ExpectClear(const Rect& r, const std::vector<Rect>& widgets, const std::string& what) const {
    const Rect w = Window();
    EXPECT_TRUE(r.x >= w.x - 0.5f && r.y >= BannerHeight(Size()) - 0.5f &&
                r.x + r.width <= w.width + 0.5f && r.y + r.height <= w.height + 0.5f)
        << what << " " << Describe(r) << " leaves the window " << Describe(w);
    for (const Rect& b : widgets)
      EXPECT_FALSE(r.Inflated(-0.5f).Overlaps(b))
          << what << " " << Describe(r) << " over " << Describe(b);
  }

  // How big a die shows at `centre`: the screen length of a unit across the view, which for
  // the straight-down board camera goes with one over the die's depth, whatever it is turned to.
  float ShownSize(Vec3 centre) const {
    const auto a = app_->WorldToScreen(centre), b = app_->WorldToScreen(centre + Vec3{1, 0, 0});
    return a && b ? std::hypot(b->x - a->x, b->y - a->y) : 0;
  }

  // The die held up on its tile, then rolled from there: held, it stays whole inside the
  // window and clear of the widgets; it shows at most 1.5 times its resting size held and 2 times
  // at the roll's top, and the top stays in the window but for what a corner may push past the
  // edge.
  void ExpectHeldAndRollingSizes(UnitController& die, const std::vector<Rect>& widgets,
                                 const std::string& name) {
    const float resting = ShownSize(die.object().Position());
    die.SelectUnit(true);
    Frames();
    ExpectClear(DieRect(die), widgets, name + " held up");
    const float held = ShownSize(die.object().Position());
    EXPECT_GT(held, resting * 1.3f) << name;  // it looks nearer
    EXPECT_LE(held, resting * 1.5f) << name;
    die.RollUnit();
    float top = 0;
    for (int i = 0; i < 12; ++i) {
      Frames(1, 0.125f);
      top = std::max(top, ShownSize(die.object().Position()));
      const auto centre = app_->WorldToScreen(die.object().Position());
      ASSERT_TRUE(centre.has_value());
      EXPECT_TRUE(Window().Contains(*centre))
          << name << " rolling, its middle at " << centre->x << "," << centre->y;
    }
    EXPECT_LE(top, resting * 2.0f) << name;
    EXPECT_GT(top, held) << name;
    Frames(1, 0.5f);
  }

  // A screen point as the game sees it, sent as the window point the display reports there.
  void TapAt(Vec2 pixel) {
    const float s = GetParam().displayScale;
    const Vec2 window{Size().x / s, Size().y / s};
    const Vec2 point{std::floor(pixel.x / s), std::floor((Size().y - pixel.y) / s)};
    const Vec2 seen = WindowPointToPixels(point, window, Size());
    // The offscreen window has one point a pixel: it is handed the pixel the display would give.
    PushClick(static_cast<int>(seen.x), static_cast<int>(Size().y - seen.y));
  }

  // The board's goal: 85 % of an upright phone's width, 65 % of any other window's short side.
  void ExpectBoardFillsTheWindow(const Rect& board) const {
    if (IsUprightPhone(GetParam())) {
      EXPECT_GE(board.width, 0.85f * Size().x) << Describe(board);
    } else {
      EXPECT_GE(std::min(board.width, board.height), 0.65f * std::min(Size().x, Size().y))
          << Describe(board);
    }
  }

  // Every text drawn this frame fits its box at the size it is drawn.
  void ExpectTextsFit(const std::string& where) {
    FrameView view;
    BuildFrameView(*app_, view);
    for (const WidgetDraw& w : view.widgets) {
      if (w.kind != WidgetKind::Text) continue;
      TextStyle style;
      style.face = w.face;
      style.bold = w.bold;
      style.pixelSize = static_cast<int>(std::lround(w.fontSize * w.canvasScale));
      style.wrapWidth = static_cast<int>(std::lround(w.local.width * w.canvasScale));
      style.lineSpacing = w.lineSpacing;
      const TextImage img = backend_->text().Render(w.text, style);
      // A line the text ends with a space keeps the space's room (a third of the size) at its end.
      EXPECT_LE(img.width, style.wrapWidth + style.pixelSize / 3)
          << where << ": \"" << w.text << "\" is too wide";
      EXPECT_LE(img.height, static_cast<int>(std::lround(w.local.height * w.canvasScale)) + 1)
          << where << ": \"" << w.text << "\" is too tall for its box";
    }
  }

  // On a phone, held either way: every button shown is at least 44 points tall and every
  // arrow 40, at the smallest its breathing makes it (0.9 of its size); and a press anywhere on
  // what is drawn reaches that button.
  void ExpectFingerSized(const std::string& where) {
    if (!IsPhone(GetParam())) return;
    int seen = 0;
    for (const ResolvedWidget& w : ResolveWidgets(app_->Scenes(), Size())) {
      auto* button = w.object->GetComponent<Button>();
      if (!w.visible || !button || !button->IsClickable() || CoversWindow(w.screenBounds, Size()))
        continue;
      if (!app_->PressPoint(*w.object)) continue;  // under the dialog
      ++seen;
      const auto* image = w.object->GetComponent<Image>();
      const bool arrow =
          image && (image->sprite == Sprite::ArrowLeft || image->sprite == Sprite::ArrowRight);
      const float breath = w.object->transform.localScale.y;
      const float points = (arrow ? w.screenBounds.height / breath * 0.9f : w.screenBounds.height) /
                           GetParam().displayScale;
      EXPECT_GE(points, arrow ? 40 : 44)
          << where << ": " << w.object->name() << " is " << points << " points tall";
      const Rect r = w.screenBounds.Inflated(-2);
      for (const Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x, r.y + r.height},
                                Vec2{r.x + r.width, r.y + r.height}})
        EXPECT_EQ(HitTestUi(app_->Scenes(), Size(), corner).button, button)
            << where << ": a press on the edge of " << w.object->name() << " at " << corner.x << ","
            << corner.y;
    }
    EXPECT_GT(seen, 0) << where;
  }

  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<App> app_;
};

// --- The match ----------------------------------------------------------------------------

class MatchShapeTest : public WindowShapeTest {
 protected:
  void Boot(bool vsCpu, int playerTurnNum) {
    MatchOptions::Of(*app_).Choose(
        {.vsCpuFlg = vsCpu, .playerTurnNum = playerTurnNum, .diceTypeFlg = false});
    app_->Boot(MAIN_SCENE);
    d = FindGameSceneDirector(app_->ActiveScene());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->LayoutBoardForTest(FULL_BOARD));
    Frames();
  }
  UnitController* At(GridPos c) const { return static_cast<UnitController*>(d->units[c.x][c.y]); }

  // The title button and the turn text where it stands for 1P and for 2P.
  std::vector<Rect> TextsAndButtons() {
    std::vector<Rect> out{WidgetRect(*d->buttonTitle), WidgetRect(*d->textPlayer)};
    RectTransform& player = *d->textPlayer->GetComponent<RectTransform>();
    player.anchoredPosition.y -= GameSceneDirector::TEXT_PLAYER_2P_SHIFT;
    out.push_back(WidgetRect(*d->textPlayer));
    player.anchoredPosition.y += GameSceneDirector::TEXT_PLAYER_2P_SHIFT;
    return out;
  }

  GameSceneDirector* d = nullptr;
};

TEST_P(MatchShapeTest, TheBoardFillsItsRoomClearOfTheTextsAndButtons) {
  for (const int playerTurnNum : {0, 1}) {  // white's view and black's turned one
    SCOPED_TRACE(playerTurnNum == 0 ? "white's view" : "black's turned view");
    Boot(false, playerTurnNum);
    const std::vector<Rect> widgets = TextsAndButtons();
    ASSERT_GE(widgets.size(), 3u);
    const Rect board = BoardOnScreen(*app_);
    ExpectBoardFillsTheWindow(board);
    // Centred in its room, as near as the dice standing up from its tiles and the held dice
    // let it be.
    const Rect room = app_->ActiveScene().Find("Layout")->GetComponent<BoardLayout>()->Room();
    EXPECT_NEAR(board.Centre().x, room.Centre().x, room.width * 0.05f)
        << "board " << Describe(board) << " room " << Describe(room);
    EXPECT_NEAR(board.Centre().y, room.Centre().y, room.height * 0.05f)
        << "board " << Describe(board) << " room " << Describe(room);
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        ExpectClear(MeshRect(*d->tiles[x][y]), widgets,
                    "tile " + std::to_string(x) + "," + std::to_string(y));
        if (UnitController* die = At({x, y})) ExpectClear(DieRect(*die), widgets, "resting die");
      }
  }
}

// Every cell: a die held up on it, then rolled from there.
TEST_P(MatchShapeTest, AHeldDieStaysInTheWindowOnEveryCellAtItsSizes) {
  for (const int playerTurnNum : {0, 1}) {
    SCOPED_TRACE(playerTurnNum == 0 ? "white's view" : "black's turned view");
    Boot(false, playerTurnNum);
    // The title button and the turn text where it stands (a held die may reach over the place
    // the 2P text moves down to).
    const std::vector<Rect> widgets{WidgetRect(*d->buttonTitle), WidgetRect(*d->textPlayer)};
    UnitController& die = *At({0, 0});
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        const Vec3 cell = CellPosition({x, y});
        die.object().SetPosition({cell.x, UnitController::PUT_HEIGHT, cell.z});
        ExpectHeldAndRollingSizes(die, widgets,
                                  "die on " + std::to_string(x) + "," + std::to_string(y));
      }
  }
}

TEST_P(MatchShapeTest, ATapOnEachCornerTileChoosesThatTilesDie) {
  for (const int playerTurnNum : {0, 1}) {
    SCOPED_TRACE(playerTurnNum == 0 ? "white's view" : "black's turned view");
    Boot(false, playerTurnNum);
    d->waitTimer = 0;  // no need to watch the opening roll
    for (int i = 0; i < 60 && !d->WaitingForTap(); ++i) Frames(1, 0.05f);
    ASSERT_TRUE(d->WaitingForTap());
    // Black's corners are looked at, white's (to move) chosen.
    for (const GridPos c : CORNERS) {
      const auto centre =
          app_->WorldToScreen({CellPosition(c).x, TILE_HEIGHT / 2, CellPosition(c).z});
      ASSERT_TRUE(centre.has_value());
      TapAt(*centre);
      Frames(4, 0.05f);  // read, then the tap's wait
      EXPECT_EQ(d->selectUnit, At(c))
          << "tapped " << c.x << "," << c.y << " at " << centre->x << "," << centre->y;
    }
  }
}

// A held die shows bigger than its tile, over the tiles around it: a tap on its picture where
// another tile lies behind (or none) rolls it all the same. The side to move holds up each of
// its dice but the king in turn and taps the part of its picture over a neighbouring tile.
TEST_P(MatchShapeTest, ATapOnAHeldDiesPictureRollsIt) {
  Boot(false, 1);  // 1P plays black: the board is turned
  d->waitTimer = 0;
  int overTiles = 0;
  for (const int column : {0, 4, 1, 3}) {
    for (int i = 0; i < 100 && !d->WaitingForTap(); ++i) Frames(1, 0.05f);
    ASSERT_TRUE(d->WaitingForTap());
    const GridPos cell{column, d->nowPlayer == 0 ? 0 : 4};
    UnitController* die = At(cell);
    ASSERT_NE(die, nullptr);
    const Vec3 rest = CellPosition(cell);
    TapAt(*app_->WorldToScreen({rest.x, TILE_HEIGHT / 2, rest.z}));
    Frames(4, 0.05f);
    ASSERT_EQ(d->selectUnit, die) << column;
    // A point of the held die's picture with another tile behind it, else with none.
    const Rect picture = DieRect(*die);
    std::optional<Vec2> point, overTile;
    for (int i = 1; i < 24; ++i)
      for (int j = 1; j < 24; ++j) {
        const Vec2 p{picture.x + picture.width * static_cast<float>(i) / 24,
                     picture.y + picture.height * static_cast<float>(j) / 24};
        const std::vector<RayHit> hits = app_->RaycastAll(p);
        if (hits.empty() || hits.front().object.get() != &die->object()) continue;
        const auto tile = std::find_if(hits.begin(), hits.end(), [](const RayHit& h) {
          return h.name.find("Tile") != std::string::npos;
        });
        if (tile == hits.end()) {
          point = p;
        } else if (tile->object.get() != d->tiles[cell.x][cell.y].get()) {
          overTile = p;
        }
      }
    if (overTile) point = overTile;
    ASSERT_TRUE(point.has_value())
        << "column " << column << ": the held die covers nothing but its own tile";
    if (overTile) ++overTiles;
    const std::size_t seen = app_->LogLines().size();
    TapAt(*point);
    Frames(2, 0.05f);
    const auto& log = app_->LogLines();
    EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(seen), log.end(), "roll"),
              log.end())
        << "column " << column << " tapped at " << point->x << "," << point->y;
    EXPECT_EQ(d->selectUnit, nullptr);
    Frames(1, 2.0f);  // the roll lands
  }
  EXPECT_GT(overTiles, 0) << "no held die was tapped over another tile";
}

TEST_P(MatchShapeTest, TheFlashAndTheDialogsBackdropCoverTheWholeWindow) {
  Boot(true, 0);
  d->waitTimer = 0;
  Frames(30);  // the first turn: the interface has faded in
  const Picture before = Draw();
  d->imageGameset->GetComponent<Image>()->colour = {1, 1, 1, 1};
  const Picture flash = Draw();
  d->imageGameset->GetComponent<Image>()->colour = {0, 0, 0, 0};
  d->ShowDialog();
  Frames();
  const Picture dimmed = Draw();
  const int w = GetParam().width, h = GetParam().height;
  // Along every edge and in every corner; the banner strip along the bottom is drawn over all.
  for (const int x : {0, w / 2, w - 1})
    for (const int y : {0, h / 2, h - static_cast<int>(BannerHeight(Size())) - 2}) {
      EXPECT_GT(flash.Pixel(x, y).Sum(), 740) << x << "," << y << " " << flash.Save("flash");
      if (x == w / 2 && y == h / 2) continue;  // the dialog's own panel
      EXPECT_LT(dimmed.Pixel(x, y).Sum(), before.Pixel(x, y).Sum() * 6 / 10 + 3)
          << x << "," << y << " " << dimmed.Save("dimmed");
    }
  for (const char* layer : {"Vignette", "interfaceGroup", "imageGameset", "root", "Dialog"})
    EXPECT_TRUE(CoversWindow(WidgetRect(*app_->ActiveScene().Find(layer)), Size())) << layer;
}

// The result texts and buttons stand together over the board's centre, inside the window
// above the banner, the result clear of the buttons also where it stands for 2P, and the
// game-set text above them: for each result, RETRY alone or beside NEXT LEVEL or SHIFT TURN.
TEST_P(MatchShapeTest, TheResultStandsTogetherOverTheBoard) {
  Boot(true, 0);
  d->interfaceGroup->GetComponent<CanvasGroup>()->alpha = 1;
  kit::SetText(d->textInfo, "2P WIN!");
  kit::SetText(d->textUnlock, "UNLOCK Lv.9");
  kit::SetText(d->textGameSet, GameSceneDirector::gameset_Ja);
  for (const ObjectRef& t : {d->textInfo, d->textUnlock, d->textGameSet})
    kit::TextOf(t)->colour.a = 1;
  const Rect board = BoardOnScreen(*app_);
  const std::vector<std::vector<ObjectRef>> results{
      {d->buttonRetry}, {d->buttonRetry, d->buttonNextLevel}, {d->buttonRetry, d->buttonShiftTurn}};
  for (const std::vector<ObjectRef>& shown : results) {
    for (const ObjectRef& b : shown) b->SetActive(true);
    Frames();
    std::vector<Rect> buttons;
    for (const ObjectRef& b : shown) buttons.push_back(WidgetRect(*b));
    const Rect info = WidgetRect(*d->textInfo), unlock = WidgetRect(*d->textUnlock),
               gameSet = WidgetRect(*d->textGameSet);
    for (const Rect& r : buttons) {
      ExpectClear(r, {info, unlock, gameSet, WidgetRect(*d->buttonTitle)}, "result button");
      EXPECT_TRUE(r.Overlaps(board) || std::abs(r.Centre().x - board.Centre().x) < board.width / 2)
          << Describe(r);
    }
    for (const Rect& r : {info, unlock, gameSet}) ExpectClear(r, {}, "result text");
    EXPECT_NEAR(info.Centre().x, board.Centre().x, 1);
    EXPECT_GT(gameSet.y, info.y);
    EXPECT_GT(unlock.y, buttons.front().y);
    // The 2P layout: the result turned and moved down, still over the buttons.
    d->textInfo->GetComponent<RectTransform>()->anchoredPosition.y -=
        GameSceneDirector::TEXT_INFO_2P_SHIFT;
    const Rect turned = WidgetRect(*d->textInfo);
    d->textInfo->GetComponent<RectTransform>()->anchoredPosition.y +=
        GameSceneDirector::TEXT_INFO_2P_SHIFT;
    ExpectClear(turned, buttons, "the result for 2P");
    ExpectFingerSized("the result");
    for (const ObjectRef& b : shown) b->SetActive(false);
  }
  d->ShowDialog();
  Frames();
  ExpectFingerSized("the dialog");
}

// The backdrop under the board runs past every window edge, also once the result has widened
// the view to 80 degrees: with the board and the interface out of the way, rows across the
// window change smoothly, with no seam where the backdrop would end.
TEST_P(MatchShapeTest, TheBackdropHasNoSeamEvenInTheResultsWideView) {
  Boot(true, 0);
  d->mainCamera->GetComponent<Camera>()->fieldOfView = 80;
  for (Object* root : app_->ActiveScene().Roots())
    if (root->name() != "Main Camera" && root->name() != "BGCol" && !root->GetComponent<Light>())
      root->SetActive(false);
  const Picture pic = Draw();
  for (const int tenth : {1, 3, 5, 7, 9}) {
    const int y = GetParam().height * tenth / 10;
    int worst = 0;
    for (int x = 1; x < GetParam().width; ++x)
      worst = std::max(worst, Distance(pic.Pixel(x, y), pic.Pixel(x - 1, y)));
    EXPECT_LE(worst, 3) << "row " << y << " " << pic.Save("backdrop");
  }
}

TEST_P(MatchShapeTest, EveryTextOfTheMatchFitsItsBox) {
  Boot(true, 0);
  d->interfaceGroup->GetComponent<CanvasGroup>()->alpha = 1;
  const char* players[] = {"[Lv.9] TURN:30", "TURN:30   2P"};
  const char* infos[] = {"WIN!", "LOSE", "1P WIN!", "2P WIN!"};
  const char* unlocks[] = {"UNLOCK Lv.9", "NEXT Lv.9", "GAME CLEAR!", "CPU Lv.9"};
  for (int i = 0; i < 4; ++i) {
    kit::SetText(d->textPlayer, players[i % 2]);
    kit::SetText(d->textInfo, infos[i]);
    kit::SetText(d->textUnlock, unlocks[i]);
    kit::SetText(d->textGameSet,
                 i % 2 ? GameSceneDirector::gameset_Ja : GameSceneDirector::gameset_En);
    for (const ObjectRef& t : {d->textPlayer, d->textInfo, d->textUnlock, d->textGameSet})
      kit::TextOf(t)->colour.a = 1;
    for (const ObjectRef& b : {d->buttonRetry, d->buttonNextLevel, d->buttonShiftTurn})
      b->SetActive(true);
    ExpectTextsFit(infos[i]);
  }
  // Against a friend far away, in both languages.
  kit::TextOf(d->textPlayer)->fontSize = FRIEND_TURN_FONT_SIZE;
  for (const bool japanese : {false, true}) {
    kit::SetText(d->textPlayer, "TURN:30   " + std::string(online_text::friendTurn.In(japanese)));
    ExpectTextsFit("the turn text against a friend");
  }
  d->ShowDialog();
  Frames();
  ExpectTextsFit("the dialog");
}

INSTANTIATE_TEST_SUITE_P(Shapes, MatchShapeTest, ::testing::ValuesIn(SHAPES),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A desktop window dragged from portrait to landscape and back in the middle of a match: the
// very next frame shows the other arrangement, the board clear of the texts and buttons.
class ResizeTest : public MatchShapeTest {};

TEST_P(ResizeTest, AMatchReLaysOutInTheFrameAfterTheWindowChanges) {
  Boot(false, 1);
  const auto* layout = app_->ActiveScene().Find("Layout")->GetComponent<ScreenLayout>();
  for (const Vec2 size : {Vec2{1280, 720}, Vec2{540, 960}}) {
    SDL_SetWindowSize(backend_->window(), static_cast<int>(size.x), static_cast<int>(size.y));
    Frames();
    ASSERT_EQ(backend_->ScreenSize(), size);
    EXPECT_EQ(layout->Shape().landscape, size.x > size.y);
    const Rect title = WidgetRect(*d->buttonTitle);
    EXPECT_NEAR(title.y + title.height, size.y - 20 * layout->Shape().scale,
                1);  // in the window's corner
    const Rect turn = WidgetRect(*d->textPlayer);
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        const Rect tile = MeshRect(*d->tiles[x][y]);
        EXPECT_TRUE(tile.x >= 0 && tile.x + tile.width <= size.x && tile.y >= 0 &&
                    tile.y + tile.height <= size.y);
        EXPECT_FALSE(tile.Overlaps(turn)) << size.x;
        EXPECT_FALSE(tile.Overlaps(title)) << size.x;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(FromPortrait, ResizeTest,
                         ::testing::Values(Shape{"Reference540x960", 540, 960}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- The tutorial -------------------------------------------------------------------------

class TutorialShapeTest : public WindowShapeTest {
 protected:
  void Boot(bool japanese) {
    MatchOptions::Of(*app_).Choose({.JapaneseFlg = japanese});
    app_->Boot(TUTORIAL_SCENE);
    d = FindTutorialSceneDirector(app_->ActiveScene());
    ASSERT_NE(d, nullptr);
    Frames(30);  // popped in
  }
  std::vector<Rect> TextsAndButtons() const {
    std::vector<Rect> out;
    for (const ObjectRef& o : {d->buttonTutorialBack, d->textDiscriptionTitle, d->textDiscription,
                               d->buttonTutorialL, d->buttonTutorialR, d->textTap})
      out.push_back(WidgetRect(*o));
    return out;
  }
  TutorialSceneDirector* d = nullptr;
};

TEST_P(TutorialShapeTest, TheBoardFillsItsRoomAndEveryDieStaysClearOfTheTextsAndButtons) {
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    Boot(japanese);
    const std::vector<Rect> widgets = TextsAndButtons();
    ExpectBoardFillsTheWindow(BoardOnScreen(*app_));
    ExpectFingerSized("the tutorial");
    d->enabled = false;  // the pages would put the dice back every frame
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y) {
        ExpectClear(MeshRect(*d->tiles[x][y]), widgets, "tile");
        if (UnitController* die = d->UnitAt(x, y))
          ExpectClear(DieRect(*die), widgets, "resting die");
      }
    for (const GridPos c : CORNERS)
      ExpectHeldAndRollingSizes(*d->UnitAt(c.x, c.y), widgets,
                                "die on " + std::to_string(c.x) + "," + std::to_string(c.y));
  }
}

// Every page's demonstration, played through: the dice at rest and held up stay clear of the
// page's texts and buttons (a rolling die may pass over them for its moment), several held
// up at once stand apart; and every page's texts fit their boxes in both languages (the boxes
// do not change with the language, the sizes of the texts do).
TEST_P(TutorialShapeTest, EveryPageFitsAndItsDemonstrationStaysClear) {
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    Boot(japanese);
    const std::vector<Rect> widgets = TextsAndButtons();
    for (int page = 0; page < TutorialSceneDirector::tutorialPageMax; ++page) {
      while (d->tutorialPageCount < page) d->ClickTutorialR();
      Frames();
      ExpectTextsFit("page " + std::to_string(page));
      if (japanese) continue;
      for (int i = 0; i < 10; ++i) {  // the layout, then the demonstration, a quarter second apart
        Frames(1, 0.25f);
        std::vector<Rect> held;  // the top faces of the dice held up
        for (const ObjectRef& die : d->allUnits) {
          auto* u = die->GetComponent<UnitController>();
          if (!die->activeSelf() || die->transform.localScale.x < 0.3f) continue;
          const bool rolling =
              u->sq.IsPlaying() && std::abs(u->sq.Duration() - UnitController::ROLL_TIME) < 1e-3f;
          if (rolling) continue;
          const Rect r = DieRect(*u);
          ExpectClear(r, widgets, "page " + std::to_string(page));
          if (u->rb->isKinematic && u->object().Position().y > UnitController::PUT_HEIGHT + 0.5f)
            held.push_back(TopFace(*u));
        }
        for (std::size_t a = 0; a < held.size(); ++a)
          for (std::size_t b = a + 1; b < held.size(); ++b)
            EXPECT_FALSE(held[a].Inflated(-1).Overlaps(held[b].Inflated(-1)))
                << "page " << page << ": held dice run together " << Describe(held[a]) << " "
                << Describe(held[b]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TutorialShapeTest, ::testing::ValuesIn(SHAPES),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- The title ----------------------------------------------------------------------------

class TitleShapeTest : public WindowShapeTest {};

TEST_P(TitleShapeTest, EveryPanelStaysOnScreenAboveTheBannerAndItsTextsFit) {
  app_->Boot(TITLE_SCENE);
  auto* d = FindTitleSceneDirector(app_->ActiveScene());
  auto* room = FindRoomMenu(app_->ActiveScene());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(room, nullptr);
  const Rect window = Window();
  // The four panels, then the online screens (VS PLAYER online, the room, the keypad) in both
  // languages, filled as a room fills them.
  struct Visit {
    int panel;
    bool online = false, japanese = false;
  };
  std::vector<Visit> visits{{TitleSceneDirector::PANEL_TITLE},
                            {TitleSceneDirector::PANEL_VSCPU},
                            {TitleSceneDirector::PANEL_VSPLAYER},
                            {TitleSceneDirector::PANEL_CONFIG}};
  for (const bool japanese : {false, true})
    for (const int panel : {TitleSceneDirector::PANEL_VSPLAYER, TitleSceneDirector::PANEL_ROOM,
                            TitleSceneDirector::PANEL_KEYPAD})
      visits.push_back({panel, true, japanese});
  for (const Visit& v : visits) {
    const std::string where = "panel " + std::to_string(v.panel) + (v.online ? " online" : "") +
                              (v.japanese ? " ja" : "");
    if (v.online) {
      MatchOptions::Of(*app_).JapaneseFlg = v.japanese;
      room->ShowLanguage();
      room->ClickOnline();
      room->ShowForTest("C4FK7M", "https://play.pipkings.example/games/index.html?room=C4FK7M",
                        &room_texts::NOBODY_CAME);
    }
    d->FadeTween(v.panel);
    Frames(40);
    std::vector<std::pair<const Object*, Rect>> buttons;
    for (const ResolvedWidget& w : ResolveWidgets(app_->Scenes(), Size())) {
      if (w.visible && w.object->GetComponent<Button>() &&
          w.object->GetComponent<Button>()->IsClickable())
        buttons.emplace_back(w.object, w.screenBounds);
      if (!w.visible || CoversWindow(w.screenBounds, Size())) continue;  // full-window layers
      const Object& o = *w.object;
      if (!o.GetComponent<Image>() && !o.GetComponent<Text>() && !o.GetComponent<MeshRenderer>())
        continue;
      const Rect& r = w.screenBounds;
      EXPECT_TRUE(r.x >= -0.5f && r.x + r.width <= window.width + 0.5f &&
                  r.y >= BannerHeight(Size()) - 0.5f && r.y + r.height <= window.height + 0.5f)
          << where << ": " << o.name() << " " << Describe(r);
    }
    // No button lies over another, the enlarged level button included.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      for (std::size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(buttons[i].second.Overlaps(buttons[j].second))
            << where << ": " << buttons[i].first->name() << " over " << buttons[j].first->name();
    ExpectTextsFit(where);
    ExpectFingerSized(where);
  }
  EXPECT_TRUE(CoversWindow(WidgetRect(*app_->ActiveScene().Find("Vignette")), Size()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, TitleShapeTest, ::testing::ValuesIn(SHAPES),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pk::test
