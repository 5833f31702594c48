/*
 * Watches the window's size and safe area, lays the scene out anew when either changes, and finds
 * the room left for a board. Relayout refits the safe areas, turns the canvas reference, derives
 * the scale and banner height, and hands the shape to Arrange. KeepClearRects gives the pixel
 * rectangles to avoid in the form FreeArea takes as blocked.
 */
#include "shell/screen_layout.hpp"

#include <algorithm>

#include "platform/app.hpp"
#include "platform/backend.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"
#include "shell/safe_area.hpp"

namespace pk {

void ScreenLayout::Update() {
  if (app().ScreenSize() != seenScreen_ || app().SafeArea() != seenSafe_) Relayout();
}

void ScreenLayout::Relayout() {
  App& a = app();
  // Remembered before the size test, so an empty window is not laid out again each frame but waits
  // for the next change.
  seenScreen_ = a.ScreenSize();
  seenSafe_ = a.SafeArea();
  if (seenScreen_.x <= 0 || seenScreen_.y <= 0) return;
  // A window that changed shape may have moved its notch or bars as well.
  for (Object* o : scene().AllObjects())
    if (auto* fit = o->GetComponent<SafeArea>()) fit->Apply();
  shape_ = {};
  shape_.screen = seenScreen_;
  shape_.safe = seenSafe_;
  Canvas* c = canvas ? canvas->GetComponent<Canvas>() : nullptr;
  if (c) c->referenceSize = CanvasReferenceFor(seenScreen_);
  shape_.scale = c ? c->ScaleFor(seenScreen_) : 1;
  shape_.bannerTop = BannerHeight(seenScreen_) / shape_.scale;
  Arrange(shape_);
}

void ScreenLayout::Arrange(ScreenShape& shape) {
  // At the default 1.25 a 1200 x 1000 window keeps the upright arrangement, though
  // CanvasReferenceFor already turns its canvas.
  shape.landscape = shape.screen.x > shape.screen.y * landscapeFrom;
  if (arrange) arrange(shape);
}

Vec2 CanvasReferenceFor(Vec2 screen) {
  return screen.x > screen.y ? Vec2{REFERENCE_LONG, REFERENCE_SHORT}
                             : Vec2{REFERENCE_SHORT, REFERENCE_LONG};
}

std::vector<Rect> KeepClearRects(const App& app, const std::vector<KeepClear>& keep, float scale,
                                 bool withShifts) {
  std::vector<Rect> out;
  const std::vector<ResolvedWidget> widgets = ResolveWidgets(app.Scenes(), app.ScreenSize());
  for (const KeepClear& k : keep)
    for (const ResolvedWidget& w : widgets)
      if (w.object == k.widget.get() && w.visible) {
        Rect r = w.screenBounds;
        const float below = withShifts ? k.alsoBelow * scale : 0;
        // y counts upwards, so lowering it and adding the same height keeps the top edge: 50 units
        // at scale 0.5 reach 25 pixels further down.
        r.y -= below;
        r.height += below;
        out.push_back(r);
      }
  return out;
}

// Tries every pairing of candidate edges, (n + 1)^4 for n blocked rectangles, so 4 of them already
// mean 625.
Rect FreeArea(Rect bounds, const std::vector<Rect>& blocked) {
  const float right = bounds.x + bounds.width, top = bounds.y + bounds.height;
  std::vector<float> lefts{bounds.x}, rights{right}, bottoms{bounds.y}, tops{top};
  for (const Rect& b : blocked) {
    lefts.push_back(b.x + b.width);
    rights.push_back(b.x);
    bottoms.push_back(b.y + b.height);
    tops.push_back(b.y);
  }
  Rect best{};
  float bestSide = 0, bestArea = 0;
  for (float l : lefts)
    for (float r : rights)
      for (float b : bottoms)
        for (float t : tops) {
          l = std::max(l, bounds.x);
          r = std::min(r, right);
          b = std::max(b, bounds.y);
          t = std::min(t, top);
          if (r <= l || t <= b) continue;
          const Rect c{l, b, r - l, t - b};
          const float side = std::min(c.width, c.height), area = c.width * c.height;
          // A 100 x 90 room beats a 300 x 80 one, as its shorter side is longer.
          if (side < bestSide || (side == bestSide && area <= bestArea)) continue;
          // Its far edges, l + (r - l) and b + (t - b), may land a rounding step past r and t:
          // a room touching a blocked rectangle there does not overlap it.
          const Rect inner = c.Inflated(-1e-3f);
          if (std::any_of(blocked.begin(), blocked.end(),
                          [&inner](const Rect& x) { return inner.Overlaps(x); }))
            continue;
          best = c;
          bestSide = side;
          bestArea = area;
        }
  return best;
}

}  // namespace pk
