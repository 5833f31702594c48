/*
 * Turns the safe area's pixel edges into anchors, fractions of the screen.
 */
#include "shell/safe_area.hpp"

#include "platform/app.hpp"
#include "platform/widgets.hpp"

namespace pk {

void SafeArea::Start() { Apply(); }

void SafeArea::Apply() {
  auto* rt = object().GetComponent<RectTransform>();
  if (!rt) return;
  const Vec2 screen = app().ScreenSize();
  if (screen.x <= 0 || screen.y <= 0) return;
  const Rect safe = app().SafeArea();
  // On a 2000 pixel high screen, a safe y of 100 gives a bottom anchor of 0.05.
  rt->anchorMin = {left ? safe.x / screen.x : 0.0f, bottom ? safe.y / screen.y : 0.0f};
  rt->anchorMax = {right ? (safe.x + safe.width) / screen.x : 1.0f,
                   top ? (safe.y + safe.height) / screen.y : 1.0f};
}

}  // namespace pk
