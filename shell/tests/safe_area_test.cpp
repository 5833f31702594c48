/*
 * Checks that a panel's anchors follow the safe area on the flagged edges and stay at the full
 * screen on the others. Each case sets the flags, boots a fresh headless app with its own safe
 * rectangle and reads the anchors after one step.
 */
#include "shell/safe_area.hpp"

#include <gtest/gtest.h>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

struct Flags {
  bool left, right, top, bottom;
};
// Global because BuildPanel is registered as a plain function taking only the scene; set it before
// Boot, since the panel is built from it.
Flags gFlags{};

void BuildPanel(Scene& s) {
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  Object& panel = s.CreateWidget("panel", canvas);
  panel.GetComponent<RectTransform>()->Fill();
  auto& sa = panel.AddComponent<SafeArea>();
  sa.left = gFlags.left;
  sa.right = gFlags.right;
  sa.top = gFlags.top;
  sa.bottom = gFlags.bottom;
}

struct Case {
  const char* name;
  Flags flags;
  Rect safe;
  Vec2 anchorMin, anchorMax;
};

TEST(SafeAreaTest, AnchorsFollowTheSetEdges) {
  const Case cases[] = {
      {"all clear", {false, false, false, false}, {40, 60, 1000, 1800}, {0, 0}, {1, 1}},
      {"only top", {false, false, true, false}, {0, 0, 1080, 1900}, {0, 0}, {1, 0.95f}},
      {"all set", {true, true, true, true}, {108, 100, 864, 1700}, {0.1f, 0.05f}, {0.9f, 0.9f}},
  };
  // On the 1080 by 2000 screen, "all set" gives 108 / 1080 = 0.1 on the left and (100 + 1700) /
  // 2000 = 0.9 at the top.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFlags = c.flags;
    HeadlessOptions options;
    options.screen = {1080, 2000};
    options.safeArea = c.safe;
    HeadlessApp h(options);
    h.app().RegisterScene("S", BuildPanel);
    h.app().Boot("S");
    h.Step();
    const auto& rt = *h.app().ActiveScene().Find("panel")->GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(rt.anchorMin.x, c.anchorMin.x);
    EXPECT_FLOAT_EQ(rt.anchorMin.y, c.anchorMin.y);
    EXPECT_FLOAT_EQ(rt.anchorMax.x, c.anchorMax.x);
    EXPECT_FLOAT_EQ(rt.anchorMax.y, c.anchorMax.y);
  }
}

}  // namespace
}  // namespace pk
