#include <gtest/gtest.h>

#include <optional>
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
  ui.retry->GetComponent<RectTransform>()->Set({0.5f, 0}, {0, 200},
                                               {400, 100});  // bottom centre, 200 up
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

// The reference fits, the canvas expands over the rest of the window: anchors follow the
// window's edges and a full-parent layer covers the whole window, in every shape.
TEST_P(Widgets, TheCanvasExpandsToTheWholeWindow) {
  const Vec2 screen = GetParam();
  HeadlessOptions opt;
  opt.screen = screen;
  HeadlessApp h(opt);
  Ui ui;
  h.app().RegisterScene("S", [&](Scene& s) {
    ui = BuildUi(s);
    Object& corner = s.CreateWidget("buttonTitle", *ui.canvas);
    // The top-left corner, 150 in and 85 down.
    corner.GetComponent<RectTransform>()->Set({0, 1}, {150, -85}, {250, 110});
  });
  h.app().Boot("S");
  ui.panel->SetActive(true);
  const float s = std::min(screen.x / 1080, screen.y / 1920);
  const Vec2 size = ui.canvas->GetComponent<Canvas>()->SizeFor(screen);
  EXPECT_NEAR(size.x * s, screen.x, 1e-2);
  EXPECT_NEAR(size.y * s, screen.y, 1e-2);
  EXPECT_GE(size.x, 1080 - 1e-2);
  EXPECT_GE(size.y, 1920 - 1e-2);
  const auto all = ResolveWidgets(h.app().Scenes(), screen);
  const Rect r = Resolved(all, ui.retry).screenBounds;
  EXPECT_NEAR(r.x, screen.x / 2 - 200 * s, 1e-2);
  EXPECT_NEAR(r.y, 150 * s, 1e-2);
  EXPECT_NEAR(r.width, 400 * s, 1e-2);
  EXPECT_NEAR(r.height, 100 * s, 1e-2);
  EXPECT_EQ(Resolved(all, ui.label).screenBounds, r);  // filling its parent
  const Rect corner = Resolved(all, h.app().ActiveScene().Find("buttonTitle")).screenBounds;
  EXPECT_NEAR(corner.x, 25 * s, 1e-2);
  EXPECT_NEAR(corner.y + corner.height, screen.y - 30 * s, 1e-2);
  const Rect layer = Resolved(all, ui.overlay).screenBounds;
  EXPECT_NEAR(layer.x, 0, 1e-2);
  EXPECT_NEAR(layer.y, 0, 1e-2);
  EXPECT_NEAR(layer.width, screen.x, 1e-2);
  EXPECT_NEAR(layer.height, screen.y, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Windows, Widgets,
                         ::testing::Values(Vec2{1080, 1920}, Vec2{540, 960}, Vec2{390, 844},
                                           Vec2{1920, 1080}, Vec2{2560, 1080}, Vec2{800, 800},
                                           Vec2{800, 2000}));

// A row of buttons under a StackLayout: the shown ones centred as a group, a hidden one taking
// no room; a column stacks from the top.
TEST(StackLayoutTest, ShownChildrenStandCentredAsAGroup) {
  HeadlessApp h;  // 1080 x 1920: one canvas unit a pixel
  Object* row = nullptr;
  std::vector<Object*> buttons;
  h.app().RegisterScene("S", [&](Scene& s) {
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    row = &s.CreateWidget("row", canvas);
    auto& r = *row->GetComponent<RectTransform>();
    r.anchoredPosition = {100, -300};
    r.sizeDelta = {1000, 200};
    row->AddComponent<StackLayout>().spacing = 40;
    for (const char* name : {"buttonRetry", "buttonNextLevel", "buttonShiftTurn"}) {
      Object& b = s.CreateWidget(name, *row);
      b.GetComponent<RectTransform>()->sizeDelta = {440, 150};
      b.GetComponent<RectTransform>()->anchoredPosition = {999, 999};  // not used while stacked
      b.AddComponent<Image>();
      buttons.push_back(&b);
    }
  });
  h.app().Boot("S");
  const Vec2 centre{540 + 100, 960 - 300};
  auto boundsOf = [&](const Object* o) {
    return Resolved(ResolveWidgets(h.app().Scenes(), {1080, 1920}), o).screenBounds;
  };
  struct Case {
    std::vector<bool> shown;
    std::vector<float> lefts;  // of the shown ones, from the row's centre
  };
  const Case cases[] = {
      {{true, false, false}, {-220}},
      {{true, true, false}, {-460, 20}},
      {{true, false, true}, {-460, 20}},
      {{true, true, true}, {-700, -220, 260}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->SetActive(c.shown[i]);
    std::size_t k = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (!c.shown[i]) continue;
      const Rect b = boundsOf(buttons[i]);
      EXPECT_NEAR(b.x, centre.x + c.lefts[k++], 1e-3) << i;
      EXPECT_NEAR(b.Centre().y, centre.y, 1e-3) << i;
      EXPECT_NEAR(b.width, 440, 1e-3);
    }
  }
  row->GetComponent<StackLayout>()->vertical = true;
  for (Object* b : buttons) b->SetActive(true);
  EXPECT_NEAR(boundsOf(buttons[0]).Centre().y, centre.y + 150 + 40, 1e-3);
  EXPECT_NEAR(boundsOf(buttons[1]).Centre().y, centre.y, 1e-3);
  EXPECT_NEAR(boundsOf(buttons[2]).Centre().x, centre.x, 1e-3);
  // Clicks find a stacked button where it is drawn.
  EXPECT_EQ(HitTestUi(h.app().Scenes(), {1080, 1920}, boundsOf(buttons[2]).Centre()).target,
            buttons[2]);
}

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
  const Vec2 centre =
      ResolveWidgets(h.app().Scenes(), h.app().ScreenSize())[0].screenBounds.Centre();
  h.Tap(centre);
  h.Step();
  EXPECT_EQ(clicks, 0);
  ui.overlay->GetComponent<Image>()->raycastTarget = false;
  EXPECT_TRUE(h.PressButton(*ui.retry));
  h.Step();
  EXPECT_EQ(clicks, 1);
}

// A press lands at a widget's centre, and only where it shows: a button moved off the bottom
// edge takes none, however its rectangle would take a pointer there.
TEST_F(Clicks, APressLandsAtTheCentreOfAWidgetOnTheScreen) {
  const std::optional<Vec2> label = PressPoint(h.app().Scenes(), h.app().ScreenSize(), *ui.label);
  ASSERT_TRUE(label.has_value());
  EXPECT_NEAR(label->x, 540, 1e-3);
  EXPECT_NEAR(label->y, 200, 1e-3);
  EXPECT_EQ(PressPoint(h.app().Scenes(), h.app().ScreenSize(), *ui.retry), label);
  ui.retry->GetComponent<RectTransform>()->anchoredPosition.y = -100;
  EXPECT_EQ(PressPoint(h.app().Scenes(), h.app().ScreenSize(), *ui.retry), std::nullopt);
  EXPECT_EQ(PressPoint(h.app().Scenes(), h.app().ScreenSize(), *ui.label), std::nullopt);
  EXPECT_FALSE(h.PressButton(*ui.retry));
}

TEST_F(Clicks, TheTextOnAButtonPassesTheClickToIt) {
  ui.label->GetComponent<Text>()->raycastTarget = true;
  const Vec2 centre =
      ResolveWidgets(h.app().Scenes(), h.app().ScreenSize())[1].screenBounds.Centre();
  EXPECT_EQ(HitTestUi(h.app().Scenes(), h.app().ScreenSize(), centre).button,
            ui.retry->GetComponent<Button>());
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
