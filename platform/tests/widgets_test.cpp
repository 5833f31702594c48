#include <gtest/gtest.h>

#include <vector>

#include "platform/frame_view.hpp"
#include "platform/headless/headless.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

struct Ui {
  Object* canvas;
  Object* retry;
  Object* panel;
  Object* overlay;
  Object* label;
};

Ui BuildUi(Scene& s) {
  Ui ui;
  ui.canvas = &s.Create("Canvas");
  ui.canvas->AddComponent<Canvas>();
  ui.retry = &s.CreateWidget("buttonRetry", *ui.canvas);
  auto* rt = ui.retry->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0};  // bottom centre, 200 up
  rt->anchoredPosition = {0, 200};
  rt->sizeDelta = {400, 100};
  ui.retry->AddComponent<Image>().sprite = Sprite::RoundedRect;
  ui.retry->AddComponent<Button>();
  ui.label = &s.CreateWidget("Text", *ui.retry);
  ui.label->GetComponent<RectTransform>()->Fill();
  ui.label->AddComponent<Text>().text = "RETRY";
  ui.panel = &s.CreateWidget("panelConfig", *ui.canvas);
  ui.panel->GetComponent<RectTransform>()->Fill();
  ui.panel->AddComponent<CanvasGroup>().alpha = 0.5f;
  ui.overlay = &s.CreateWidget("imageGameset", *ui.panel);
  ui.overlay->GetComponent<RectTransform>()->Fill();
  ui.overlay->AddComponent<Image>().colour = {0, 0, 0, 0};
  ui.panel->SetActive(false);
  return ui;
}

class Widgets : public ::testing::TestWithParam<Vec2> {};

const ResolvedWidget& Resolved(const std::vector<ResolvedWidget>& all, const Object* o) {
  for (const auto& w : all)
    if (w.object == o) return w;
  throw std::runtime_error("widget not resolved");
}

TEST_P(Widgets, PortraitCanvasFitsAndCentresOnAnyWindow) {
  const Vec2 screen = GetParam();
  HeadlessOptions opt;
  opt.screen = screen;
  HeadlessApp h(opt);
  Ui ui;
  h.app().RegisterScene("S", [&](Scene& s) { ui = BuildUi(s); });
  h.app().Boot("S");
  const float s = std::min(screen.x / 1080, screen.y / 1920);
  const float left = (screen.x - 1080 * s) / 2, bottom = (screen.y - 1920 * s) / 2;
  const auto all = ResolveWidgets(h.app().Scenes(), screen);
  const Rect r = Resolved(all, ui.retry).screenBounds;
  EXPECT_NEAR(r.x, left + (540 - 200) * s, 1e-2);
  EXPECT_NEAR(r.y, bottom + 150 * s, 1e-2);
  EXPECT_NEAR(r.width, 400 * s, 1e-2);
  EXPECT_NEAR(r.height, 100 * s, 1e-2);
  EXPECT_EQ(Resolved(all, ui.label).screenBounds, r);  // filling its parent
}

INSTANTIATE_TEST_SUITE_P(Windows, Widgets,
                         ::testing::Values(Vec2{1080, 1920}, Vec2{540, 960}, Vec2{1920, 1080}, Vec2{800, 2000}));

class Clicks : public ::testing::Test {
 protected:
  Clicks() {
    h.app().RegisterScene("S", [this](Scene& s) { ui = BuildUi(s); });
    h.app().Boot("S");
    ui.retry->GetComponent<Button>()->AddListener([this] { ++clicks; });
  }
  HeadlessApp h;
  Ui ui{};
  int clicks = 0;
};

TEST_F(Clicks, PressingAButtonRunsItsHandlersOnceInTheNextFrame) {
  ASSERT_TRUE(h.PressButton(*ui.retry));
  EXPECT_EQ(clicks, 0);
  h.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(h.app().Input().touchDown);  // a press is a touch as well
  h.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(h.app().Input().touchDown);
}

TEST_F(Clicks, SwitchedOffHiddenOrCoveredButtonsTakeNoClick) {
  Button* b = ui.retry->GetComponent<Button>();
  b->SetEnabledWithImage(false);
  EXPECT_FALSE(ui.retry->GetComponent<Image>()->enabled);
  EXPECT_FALSE(h.PressButton(*ui.retry));
  b->SetEnabledWithImage(true);
  ui.retry->SetActive(false);
  EXPECT_FALSE(h.PressButton(*ui.retry));
  ui.retry->SetActive(true);
  // A later sibling draws over it and takes the pointer, even when fully transparent.
  ui.panel->SetActive(true);
  EXPECT_FALSE(h.PressButton(*ui.retry));
  const Vec2 centre = ResolveWidgets(h.app().Scenes(), h.app().ScreenSize())[0].screenBounds.Centre();
  h.Tap(centre);
  h.Step();
  EXPECT_EQ(clicks, 0);
  ui.overlay->GetComponent<Image>()->raycastTarget = false;
  EXPECT_TRUE(h.PressButton(*ui.retry));
  h.Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Clicks, TheTextOnAButtonPassesTheClickToIt) {
  ui.label->GetComponent<Text>()->raycastTarget = true;
  const Vec2 centre = ResolveWidgets(h.app().Scenes(), h.app().ScreenSize())[1].screenBounds.Centre();
  EXPECT_EQ(HitTestUi(h.app().Scenes(), h.app().ScreenSize(), centre).button, ui.retry->GetComponent<Button>());
}

TEST_F(Clicks, RotatedAndScaledWidgetsResolveAboutTheirPivot) {
  // The 2P layout: a text turned by (180, 180, 0) stays in place, upside down.
  ui.retry->transform.localEuler = {180, 180, 0};
  const auto all = ResolveWidgets(h.app().Scenes(), h.app().ScreenSize());
  const Rect r = Resolved(all, ui.retry).screenBounds;
  EXPECT_NEAR(r.x, 340, 1e-2);
  EXPECT_NEAR(r.y, 150, 1e-2);
  const Vec3 corner = Resolved(all, ui.retry).toScreen.TransformPoint({200, 50, 0});
  EXPECT_NEAR(corner.x, 340, 1e-2);  // the upper right corner is now at the lower left
  EXPECT_NEAR(corner.y, 150, 1e-2);
  EXPECT_TRUE(h.PressButton(*ui.retry));
  ui.retry->transform.localScale = {0, 0, 1};  // shrunk away: nothing to hit
  EXPECT_FALSE(h.PressButton(*ui.retry));
}

TEST_F(Clicks, FrameViewCarriesGroupOpacityAndSkipsHiddenWidgets) {
  ui.panel->SetActive(true);
  ui.overlay->GetComponent<Image>()->colour = {1, 1, 1, 0.8f};
  FrameView view;
  BuildFrameView(h.app(), view);
  ASSERT_EQ(view.widgets.size(), 3u);  // button image, its text, the overlay
  EXPECT_EQ(view.widgets[0].kind, WidgetKind::Image);
  EXPECT_EQ(view.widgets[1].kind, WidgetKind::Text);
  EXPECT_EQ(view.widgets[1].text, "RETRY");
  EXPECT_NEAR(view.widgets[2].colour.a, 0.4f, 1e-6);
  ui.panel->SetActive(false);
  BuildFrameView(h.app(), view);
  EXPECT_EQ(view.widgets.size(), 2u);
}

TEST(TextFace, JapaneseTextsPickTheJapaneseFace) {
  Text t;
  t.text = "GAME!";
  EXPECT_EQ(t.ResolvedFace(), FontFace::Latin);
  t.text = "ゲームを終了して、\nタイトルに戻りますか？";
  EXPECT_EQ(t.ResolvedFace(), FontFace::Japanese);
}

}  // namespace
}  // namespace pk
