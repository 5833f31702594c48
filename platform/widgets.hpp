#pragma once
// Interface widgets on a canvas measured in units of a portrait reference of 1080 x 1920.
//
// A Canvas object is the root of a widget tree. Its scale is the largest at which the whole
// reference still fits the screen, and the canvas then expands to cover the whole screen in
// those units: the reference size is the least a canvas has, the rest is extra room (a
// landscape window gives a canvas wider than 1080, a tall phone one taller than 1920). So an
// anchor in a corner is the window's corner, and a full-parent layer covers the whole window.
// Widgets are objects with a RectTransform; their transform's scale and angles apply about the
// pivot, and children inherit them. Draw order is depth first in child order: a later sibling
// draws over an earlier one. Screen points are pixels from the lower-left corner.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

class Canvas final : public Component {
 public:
  Vec2 referenceSize{1080, 1920};
  int sortOrder = 0;  // higher draws later (over lower) across canvases

  // Canvas units to screen pixels for a screen of this size.
  float ScaleFor(Vec2 screen) const;
  // The canvas in its own units: the whole screen, at least the reference size.
  Vec2 SizeFor(Vec2 screen) const;

  void CopyStateFrom(const Component& other) override;
};

// Placement inside the parent's rectangle, as in the usual UI systems:
//   the anchor box runs from parent.min + anchorMin * parent.size to anchorMax likewise;
//   size = anchor box size + sizeDelta;
//   the pivot sits at the anchor box point lerp(anchorMin, anchorMax, pivot) + anchoredPosition.
class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  // Stretch over the whole parent.
  void Fill() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
  // Placed by one anchor point (min = max), at `pos` from it, of `size`.
  void Set(Vec2 anchor, Vec2 pos, Vec2 size) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = pos;
    sizeDelta = size;
  }

  void CopyStateFrom(const Component& other) override;
};

// Shapes the renderer draws procedurally in an image's rectangle, tinted by its colour.
enum class Sprite {
  Rect,
  RoundedRect,
  Circle,
  Ring,
  ArrowLeft,
  ArrowRight,
  Padlock,
  Star,
  Tick,
  Vignette,  // transparent centre, the colour towards the edges
  Band,      // the colour across the middle, fading out towards the top and bottom edges
};

class Image final : public Component {
 public:
  Colour colour{1, 1, 1, 1};
  Sprite sprite = Sprite::Rect;
  bool raycastTarget = true;  // blocks the pointer for buttons beneath it

  void CopyStateFrom(const Component& other) override;
};

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

enum class FontFace {
  Auto,  // by content: Japanese when the text holds kana or kanji
  Latin,
  Japanese,
};

// Text laid out in the widget's rectangle, wrapped at its width, "\n" breaking lines.
class Text final : public Component {
 public:
  std::string text;
  float fontSize = 50;  // canvas units
  Colour colour{1, 1, 1, 1};
  TextAlign alignment = TextAlign::MiddleCenter;
  bool bold = true;
  FontFace face = FontFace::Auto;
  float lineSpacing = 1;
  bool raycastTarget = false;

  // The face to draw `text` with once Auto is resolved.
  FontFace ResolvedFace() const;
  void CopyStateFrom(const Component& other) override;
};

// Stacks the active children of its widget along one axis, centred as a group in the
// widget's rectangle, each child at its own size (sizeDelta) with `spacing` between them. The
// children's anchors and positions are not used while they are stacked; a hidden child takes
// no room, so one button or two stand centred alike.
class StackLayout final : public Component {
 public:
  bool vertical = false;  // false: a row from left to right; true: a column from the top
  float spacing = 0;      // canvas units

  void CopyStateFrom(const Component& other) override;
};

// Group opacity: multiplies the alpha of every widget in the object's tree.
class CanvasGroup final : public Component {
 public:
  float alpha = 1;
  void CopyStateFrom(const Component& other) override;
};

// A clickable widget. The pointer's click goes to the topmost raycast target under it (an
// image, or a text that asks for it); when that widget or one of its parents has a Button
// that is enabled and interactable, that button's handlers run in the order added.
class Button final : public Component {
 public:
  bool interactable = true;

  void AddListener(std::function<void()> onClick) { listeners_.push_back(std::move(onClick)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  // The image that shows the button: its own object's by default.
  ObjectRef targetGraphic;
  Image* TargetImage() const;

  // Switches the button and its image together: off is hidden and cannot be pressed.
  void SetEnabledWithImage(bool on);
  // Enabled, interactable and active in the hierarchy.
  bool IsClickable() const;

  // Runs the handlers (the dispatcher calls this; tests go through the headless backend).
  void Click();

  void CopyStateFrom(const Component& other) override;  // settings only, not the handlers

 private:
  std::vector<std::function<void()>> listeners_;
};

// A widget resolved for one screen: local rectangle in canvas units (around the pivot at the
// origin) and the matrix that takes local points to screen pixels (x, y; z for depth).
struct ResolvedWidget {
  Object* object = nullptr;
  Rect local;         // e.g. (-w/2, -h/2, w, h) for a centred pivot
  Mat4 toScreen;      // includes the canvas scale, every parent's placement, angles and scale
  Rect screenBounds;  // axis-aligned bounds of the transformed rectangle
  float alpha = 1;    // product of the CanvasGroups above (and on) the widget
  float canvasScale = 1;
  bool visible = true;  // active in the hierarchy; images and texts also need to be enabled
};

// Every widget of every active canvas of the given scenes, in draw order.
std::vector<ResolvedWidget> ResolveWidgets(const std::vector<const Scene*>& scenes, Vec2 screen);

// The topmost raycast target under a screen point, and the button that takes its click (null
// when the target has no clickable button, or there is no target).
struct UiHit {
  Object* target = nullptr;
  Button* button = nullptr;
};
UiHit HitTestUi(const std::vector<const Scene*>& scenes, Vec2 screen, Vec2 point);

// Whether a screen point lies on a screen of this size, its edges included.
bool OnScreen(Vec2 screen, Vec2 point);

// The screen rectangle of a widget as laid out now; nothing when it is not shown.
std::optional<Rect> WidgetScreenRect(const std::vector<const Scene*>& scenes, Vec2 screen,
                                     const Object& widget);

// Where a press on a widget lands: its rectangle's centre, when the widget is shown with that
// point on the screen and, for a button, a press there reaches that button (clickable and not
// covered). Nothing otherwise.
std::optional<Vec2> PressPoint(const std::vector<const Scene*>& scenes, Vec2 screen,
                               const Object& widget);

}  // namespace pk
