#include "shell/screen_layout.hpp"

#include <gtest/gtest.h>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"
#include "shell/safe_area.hpp"
#include "shell/widget_kit.hpp"

namespace pk {
namespace {

struct FreeCase {
  const char* name;
  std::vector<Rect> blocked;
  Rect free;
};

// Between a strip whose top is 29 + 6.85 and one from 250.65, b + (t - b) rounds past t: the
// room there touches the upper strip, it does not overlap it.
TEST(FreeAreaTest, ARoomTouchingABlockedEdgeAfterRoundingStillCounts) {
  const Rect bounds{16.15f, 0, 907.8f, 400};
  const float b = 29 + 6.85f, t = 250.65f;
  const Rect free = FreeArea(bounds, {{0, 29, 2000, 6.85f}, {0, t, 2000, 200}});
  EXPECT_EQ(free, (Rect{bounds.x, b, bounds.x + bounds.width - bounds.x, t - b}));
}

TEST(FreeAreaTest, TheLargestSquareishRoomBetweenTheBlockedRectangles) {
  const Rect window{0, 0, 1000, 2000};
  const FreeCase cases[] = {
      {"nothing in the way", {}, window},
      {"texts above, buttons below",
       {{0, 1600, 1000, 400}, {200, 0, 600, 300}},
       {0, 300, 1000, 1300}},
      {"a corner button only narrows the top", {{0, 1900, 200, 100}}, {0, 0, 1000, 1900}},
      {"columns either side", {{0, 0, 300, 2000}, {800, 500, 200, 300}}, {300, 800, 700, 1200}},
      {"everything covered", {window}, {}},
  };
  for (const FreeCase& c : cases) {
    const Rect r = FreeArea(window, c.blocked);
    EXPECT_EQ(r, c.free) << c.name;
    for (const Rect& b : c.blocked) EXPECT_FALSE(r.Overlaps(b)) << c.name;
  }
}

// A scene with a canvas, a safe-area layer and the layout, counting its arrangements.
class ScreenLayoutTest : public ::testing::Test {
 protected:
  void Boot(Vec2 screen) {
    HeadlessOptions opt;
    opt.screen = screen;
    h = std::make_unique<HeadlessApp>(opt);
    h->app().RegisterScene("S", [this](Scene& s) {
      Object& canvas = kit::MakeCanvas(s);
      safe = &kit::SafeLayer(s, canvas, "SafeArea");
      layout = &s.Create("Layout").AddComponent<ScreenLayout>();
      layout->canvas = canvas;
      layout->arrange = [this](const ScreenShape& shape) { shapes.push_back(shape); };
    });
    h->app().Boot("S");
  }
  std::unique_ptr<HeadlessApp> h;
  Object* safe = nullptr;
  ScreenLayout* layout = nullptr;
  std::vector<ScreenShape> shapes;
};

TEST_F(ScreenLayoutTest, ArrangesAtStartAndAgainWhenTheWindowOrItsSafeAreaChanges) {
  Boot({540, 960});
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_FALSE(shapes.back().landscape);
  EXPECT_FLOAT_EQ(shapes.back().scale, 0.5f);
  EXPECT_FLOAT_EQ(shapes.back().bannerTop, 140);  // the banner's 70 pixels at half scale
  h->Step(5);
  EXPECT_EQ(shapes.size(), 1u);  // nothing changed, nothing laid out

  h->backend().SetScreen({1280, 720});  // the window turned landscape, and the canvas with it
  h->Step();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_TRUE(shapes.back().landscape);
  EXPECT_FLOAT_EQ(shapes.back().scale, 720.0f / 1080);
  EXPECT_EQ(h->app().ActiveScene().Find("Canvas")->GetComponent<Canvas>()->referenceSize,
            (Vec2{1920, 1080}));
  EXPECT_NEAR(shapes.back().bannerTop, 53 / (720.0f / 1080),
              1e-3);  // as wide as a 9:16 window of this height

  // A notch along the top on a rotated phone: the safe-area layer follows at once.
  h->backend().SetScreen({390, 844});
  h->backend().SetSafeArea({0, 0, 390, 800});
  h->Step();
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_FALSE(shapes.back().landscape);
  EXPECT_EQ(shapes.back().safe, (Rect{0, 0, 390, 800}));
  EXPECT_NEAR(kit::Rt(*safe).anchorMax.y, 800.0f / 844, 1e-6);
  h->Step();
  EXPECT_EQ(shapes.size(), 3u);
}

TEST_F(ScreenLayoutTest, LandscapeAboveTheGivenShape) {
  Boot({1000, 1000});
  EXPECT_FALSE(shapes.back().landscape);
  for (const Vec2 screen : {Vec2{1250, 1000}, Vec2{1251, 1000}, Vec2{2560, 1080}}) {
    h->backend().SetScreen(screen);
    h->Step();
    EXPECT_EQ(shapes.back().landscape, screen.x > 1250) << screen.x;
  }
}

// A canvas unit is the same share of the window's short side held either way round: a phone
// turned on its side keeps the scale it had upright.
TEST(CanvasReference, TurnsWithTheWindowSoTheShortSideKeepsItsUnits) {
  Canvas canvas;
  for (const Vec2 screen : {Vec2{390, 844}, Vec2{360, 640}, Vec2{768, 1024}, Vec2{1080, 1080}}) {
    canvas.referenceSize = CanvasReferenceFor(screen);
    const float upright = canvas.ScaleFor(screen);
    const Vec2 turned{screen.y, screen.x};
    canvas.referenceSize = CanvasReferenceFor(turned);
    EXPECT_FLOAT_EQ(canvas.ScaleFor(turned), upright) << screen.x << "x" << screen.y;
  }
  EXPECT_EQ(CanvasReferenceFor({844, 390}), (Vec2{1920, 1080}));
  EXPECT_EQ(CanvasReferenceFor({390, 844}), (Vec2{1080, 1920}));
  EXPECT_EQ(CanvasReferenceFor({800, 800}), (Vec2{1080, 1920}));
}

TEST_F(ScreenLayoutTest, KeepClearRectsCoverTheShiftAndSkipHiddenWidgets) {
  Boot({1080, 1920});
  Object& text = kit::Place(h->app().ActiveScene(), *safe, "slotTextPlayer", {0.5f, 1}, {0, -210},
                            {1000, 130});
  Object& hidden =
      kit::Place(h->app().ActiveScene(), *safe, "hidden", {0.5f, 0.5f}, {}, {100, 100});
  hidden.SetActive(false);
  const std::vector<Rect> rects = KeepClearRects(h->app(), {{text.ref(), 150}, {hidden.ref()}}, 1);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (Rect{40, 1920 - 275 - 150, 1000, 130 + 150}));
}

}  // namespace
}  // namespace pk
