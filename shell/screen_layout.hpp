#pragma once
// The scenes' one re-layout, driven by the window: every frame it looks at the screen's size
// and safe area (whatever backend reports them: a resized desktop window, a rotated phone or
// browser page), and when either has changed it fits the safe areas again and arranges the
// scene's widgets for the new shape, portrait or landscape, on a canvas whose reference turns
// with the window (CanvasReferenceFor). Nothing else has to call it; a
// backend that learns of a change early may call Relayout() itself.

#include <functional>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

class App;

// The window as an arrangement sees it.
struct ScreenShape {
  Vec2 screen;             // pixels
  Rect safe;               // pixels, from the lower-left corner
  float scale = 1;         // canvas units to pixels
  float bannerTop = 0;     // canvas units: the top of the house banner strip along the bottom edge
  bool landscape = false;  // the arrangement to lay out
  int variant = 0;         // which of the scene's arrangements that way round, where it has several
};

class ScreenLayout : public Component {
 public:
  ObjectRef canvas;  // the scene's Canvas
  // Lays the widgets out for `shape`: anchors, positions and sizes only, so whatever the game
  // itself changes (texts, shown or hidden, turned or shifted for 2P) stays as it is.
  std::function<void(const ScreenShape&)> arrange;
  // Scenes without a board take the landscape arrangement above this width over height.
  float landscapeFrom = 1.25f;

  void Start() override { Relayout(); }
  void Update() override;

  // Lays the scene out for the screen as it is now.
  void Relayout();
  const ScreenShape& Shape() const { return shape_; }

 protected:
  // Chooses and lays out an arrangement for `shape` (its landscape flag still to be decided).
  virtual void Arrange(ScreenShape& shape);

 private:
  ScreenShape shape_;
  Vec2 seenScreen_{-1, -1};
  Rect seenSafe_{};
};

// The canvas reference for a window: 1080 x 1920 upright, turned to 1920 x 1080 for a window
// wider than tall. A canvas unit is then the same share of the window's short side either way
// round, so a phone held sideways shows its buttons as big as held upright.
inline constexpr float REFERENCE_SHORT = 1080;
inline constexpr float REFERENCE_LONG = 1920;
Vec2 CanvasReferenceFor(Vec2 screen);

// What the board keeps clear of: a widget's rectangle, also where the game shifts it (the 2P
// turn text moves down by `alsoBelow` canvas units).
struct KeepClear {
  ObjectRef widget;
  float alsoBelow = 0;
};

// Screen rectangles (pixels) of the shown widgets among `keep`, with their shifts (or where they
// stand now only); a hidden one takes no room.
std::vector<Rect> KeepClearRects(const App& app, const std::vector<KeepClear>& keep, float scale,
                                 bool withShifts = true);

// The largest free rectangle inside `bounds` that overlaps none of `blocked`: the one whose
// shorter side is longest (the square board's room), then the one with the larger area. Its
// edges are the bounds' or the blocked rectangles'. Empty (zero size) when nothing is free.
Rect FreeArea(Rect bounds, const std::vector<Rect>& blocked);

}  // namespace pk
