/*
 * Lays out the widget trees of the scenes' canvases for one screen size and answers pointer
 * questions from that layout. ResolveWidgets sorts the canvases and walks each tree parent first,
 * turning anchors, stacks, transforms and group alphas into a flat list in draw order. HitTestUi
 * reads that list backwards, so what is drawn last is hit first, and PressPoint combines both to
 * find where a press would really land. Nothing is cached between calls: each query lays the
 * scenes out afresh, so it sees the current state at the cost of a full walk.
 */
#include "platform/widgets.hpp"

#include <algorithm>
#include <limits>

#include "platform/scene.hpp"

namespace pk {

// --- Canvas ---

float Canvas::ScaleFor(Vec2 screen) const {
  // Without a usable reference size, one unit is one pixel; this also avoids dividing by zero.
  if (referenceSize.x <= 0 || referenceSize.y <= 0) return 1;
  // The tighter axis decides: a 1920 x 1080 window with the default reference gives min(1.78,
  // 0.5625) = 0.5625.
  return std::min(screen.x / referenceSize.x, screen.y / referenceSize.y);
}

Vec2 Canvas::SizeFor(Vec2 screen) const {
  const float s = ScaleFor(screen);
  // A screen with no area, such as 0 x 0, has no scale to divide by.
  if (s <= 0) return referenceSize;
  // Continuing 1920 x 1080 at 0.5625: 3413.3 x 1920 units. On the axis that set the scale the
  // quotient is the reference itself, and max keeps rounding from taking it just below.
  return {std::max(referenceSize.x, screen.x / s), std::max(referenceSize.y, screen.y / s)};
}

// A component of another type leaves this one unchanged, here and in the other CopyStateFrom
// methods; none of them touches `enabled`.
void Canvas::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Canvas*>(&other)) {
    referenceSize = o->referenceSize;
    sortOrder = o->sortOrder;
  }
}

void RectTransform::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const RectTransform*>(&other)) {
    anchorMin = o->anchorMin;
    anchorMax = o->anchorMax;
    pivot = o->pivot;
    anchoredPosition = o->anchoredPosition;
    sizeDelta = o->sizeDelta;
  }
}

void Image::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Image*>(&other)) {
    colour = o->colour;
    sprite = o->sprite;
    raycastTarget = o->raycastTarget;
  }
}

FontFace Text::ResolvedFace() const {
  // The loop below needs unsigned bytes, since a signed char would be negative and never reach
  // 0xE3. Continuation bytes end at 0xBF, so only lead bytes can match: "é" (C3 A9) stays Latin,
  // "あ" (E3 81 82) is Japanese.
  if (face != FontFace::Auto) return face;
  // Kana, kanji and full-width forms all sit at U+3000 and above: three-byte UTF-8 from E3.
  for (unsigned char c : text)
    if (c >= 0xE3) return FontFace::Japanese;
  return FontFace::Latin;
}

void Text::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Text*>(&other)) {
    text = o->text;
    fontSize = o->fontSize;
    colour = o->colour;
    alignment = o->alignment;
    bold = o->bold;
    face = o->face;
    lineSpacing = o->lineSpacing;
    raycastTarget = o->raycastTarget;
  }
}

void StackLayout::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const StackLayout*>(&other)) {
    vertical = o->vertical;
    spacing = o->spacing;
  }
}

void CanvasGroup::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const CanvasGroup*>(&other)) alpha = o->alpha;
}

// --- Button ---

Image* Button::TargetImage() const {
  // A live targetGraphic without an Image yields null; there is no fallback to the button's own
  // object.
  if (Object* g = targetGraphic.get()) return g->GetComponent<Image>();
  return object().GetComponent<Image>();
}

void Button::SetEnabledWithImage(bool on) {
  enabled = on;
  if (Image* image = TargetImage()) image->enabled = on;
}

bool Button::IsClickable() const { return enabled && interactable && object().ActiveInHierarchy(); }

void Button::Click() {
  if (!IsClickable()) return;
  // A handler may add or remove handlers, or destroy the button's object (at frame end).
  const auto handlers = listeners_;
  // Running over the copy means a handler added during this click first runs on the next one, and
  // a removed one still runs now. Empty functions are skipped because calling one throws.
  for (const auto& h : handlers)
    if (h) h();
}

// targetGraphic stays as it is too, so TargetImage is not redirected to the other button's image.
void Button::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Button*>(&other)) interactable = o->interactable;
}

// --- Layout ---

namespace {

struct Walker {
  Vec2 screen;
  std::vector<ResolvedWidget>* out;

  // Coordinates are relative to the parent's pivot, the origin of `parentLocal`. `stacked` is the
  // slot centre in that same space, or null when the anchors place the widget.
  void Visit(Object& o, const Rect& parentLocal, const Mat4& parentMatrix, float parentAlpha,
             float canvasScale, const Vec2* stacked = nullptr) {
    if (!o.activeSelf()) return;
    Vec2 pivotPos;
    Rect local{};
    const auto* rt = o.GetComponent<RectTransform>();
    if (rt && stacked) {
      // Placed by the parent's stack: centred on `stacked`, at its own size.
      pivotPos = {stacked->x + (rt->pivot.x - 0.5f) * rt->sizeDelta.x,
                  stacked->y + (rt->pivot.y - 0.5f) * rt->sizeDelta.y};
      // With pivot (0, 0.5), size 200 x 100 and slot (500, 300), the pivot lands at (400, 300) and
      // the rectangle runs from x 400 to 600, centred on the slot.
      local = {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x,
               rt->sizeDelta.y};
    } else if (rt) {
      const Vec2 aMin{parentLocal.x + rt->anchorMin.x * parentLocal.width,
                      parentLocal.y + rt->anchorMin.y * parentLocal.height};
      const Vec2 aMax{parentLocal.x + rt->anchorMax.x * parentLocal.width,
                      parentLocal.y + rt->anchorMax.y * parentLocal.height};
      // In a parent 1080 wide, anchors 0 to 1 with sizeDelta.x -40 give a width of 1040, so a
      // centred pivot leaves 20 units free on each side.
      const Vec2 size{aMax.x - aMin.x + rt->sizeDelta.x, aMax.y - aMin.y + rt->sizeDelta.y};
      pivotPos = {aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y};
      local = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    } else {
      // A plain object keeps a zero-sized rectangle at its own position, so its children's anchors
      // all fall on that point.
      pivotPos = {o.transform.localPosition.x, o.transform.localPosition.y};
    }
    // Because `local` is laid out around the pivot at the origin, angles and scale turn about the
    // pivot.
    const Mat4 m = parentMatrix * Mat4::Trs({pivotPos.x, pivotPos.y, o.transform.localPosition.z},
                                            o.transform.localEuler, o.transform.localScale);
    float alpha = parentAlpha;
    if (const auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled) alpha *= g->alpha;

    ResolvedWidget w;
    w.object = &o;
    w.local = local;
    w.toScreen = m;
    w.alpha = alpha;
    w.canvasScale = canvasScale;
    w.visible = o.ActiveInHierarchy();
    // Bounds of the four corners.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    // Bit 0 of k picks the right edge and bit 1 the top. All four corners are needed, as a rotated
    // widget may have its extreme at any of them.
    for (int k = 0; k < 4; ++k) {
      const Vec3 p = m.TransformPoint(
          {local.x + ((k & 1) ? local.width : 0), local.y + ((k & 2) ? local.height : 0), 0});
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    w.screenBounds = {minX, minY, maxX - minX, maxY - minY};
    // Added before its children, so a parent is drawn beneath them and hit after them.
    out->push_back(w);
    const auto* stack = o.GetComponent<StackLayout>();
    if (!stack || !stack->enabled) {
      for (Object* child : o.Children()) Visit(*child, local, m, alpha, canvasScale);
      return;
    }
    // The shown children, end to end along the axis and centred as a group in `local`.
    const auto inStack = [](const Object& child) {
      return child.activeSelf() && child.GetComponent<RectTransform>() != nullptr;
    };
    const auto extentOf = [stack](const Object& child) {
      const Vec2 size = child.GetComponent<RectTransform>()->sizeDelta;
      return stack->vertical ? size.y : size.x;
    };
    // Extents 200 and 300 with spacing 20 make a length of 520: `at` starts at -260, and the slot
    // centres fall at -160 and 110.
    float length = 0;
    bool first = true;
    for (Object* child : o.Children())
      if (inStack(*child)) {
        length += (first ? 0 : stack->spacing) + extentOf(*child);
        first = false;
      }
    const Vec2 centre = local.Centre();
    float at = -length * 0.5f;
    for (Object* child : o.Children()) {
      // Children without a RectTransform keep their own position and take no room.
      if (!inStack(*child)) {
        Visit(*child, local, m, alpha, canvasScale);
        continue;
      }
      const float extent = extentOf(*child);
      // y grows upwards, so a column subtracts to put the first child at the top.
      const Vec2 slot = stack->vertical ? Vec2{centre.x, centre.y - (at + extent * 0.5f)}
                                        : Vec2{centre.x + at + extent * 0.5f, centre.y};
      at += extent + stack->spacing;
      Visit(*child, local, m, alpha, canvasScale, &slot);
    }
  }
};

std::vector<Object*> CanvasesInOrder(const std::vector<const Scene*>& scenes) {
  std::vector<Object*> canvases;
  for (const Scene* s : scenes)
    for (Object* root : s->Roots())
      if (root->ActiveInHierarchy() && !root->IsTemplate()) {
        auto* c = root->GetComponent<Canvas>();
        if (c && c->enabled) canvases.push_back(root);
      }
  // The stable sort keeps scene and root order between canvases of equal sortOrder. The filter
  // above guarantees that both sides have a Canvas.
  std::stable_sort(canvases.begin(), canvases.end(), [](Object* a, Object* b) {
    return a->GetComponent<Canvas>()->sortOrder < b->GetComponent<Canvas>()->sortOrder;
  });
  return canvases;
}

}  // namespace

std::vector<ResolvedWidget> ResolveWidgets(const std::vector<const Scene*>& scenes, Vec2 screen) {
  std::vector<ResolvedWidget> out;
  Walker walker{screen, &out};
  for (Object* root : CanvasesInOrder(scenes)) {
    const Canvas& canvas = *root->GetComponent<Canvas>();
    const float s = canvas.ScaleFor(screen);
    const Vec2 size = canvas.SizeFor(screen);
    const Mat4 toScreen = Mat4::Scaling({s, s, s});
    const Rect local{0, 0, size.x, size.y};
    float alpha = 1;
    // The root is never visited and gets no entry of its own, so its group alpha has to be applied
    // here.
    if (const auto* g = root->GetComponent<CanvasGroup>(); g && g->enabled) alpha = g->alpha;
    for (Object* child : root->Children()) walker.Visit(*child, local, toScreen, alpha, s);
  }
  return out;
}

UiHit HitTestUi(const std::vector<const Scene*>& scenes, Vec2 screen, Vec2 point) {
  const auto widgets = ResolveWidgets(scenes, screen);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    Object& o = *it->object;
    if (!it->visible) continue;
    const auto* image = o.GetComponent<Image>();
    const auto* text = o.GetComponent<Text>();
    const bool target = (image && image->enabled && image->raycastTarget) ||
                        (text && text->enabled && text->raycastTarget);
    if (!target) continue;
    Mat4 inv;
    // A widget scaled to zero has no inverse and cannot be hit.
    if (!it->toScreen.Inverse(inv)) continue;
    // Testing in local space keeps the hit exact for rotated widgets, where screenBounds would be
    // too large.
    const Vec3 p = inv.TransformPoint({point.x, point.y, 0});
    if (!it->local.Contains({p.x, p.y})) continue;
    UiHit hit;
    hit.target = &o;
    // The nearest enabled button on the target or above it takes the click, if it can.
    for (Object* up = &o; up; up = up->Parent()) {
      auto* b = up->GetComponent<Button>();
      if (b && b->enabled) {
        // A disabled button is passed over and the search goes on upwards, but an enabled one that
        // is not interactable ends it, so no outer button takes the click.
        if (b->IsClickable()) hit.button = b;
        break;
      }
    }
    // The first target ends the search even without a button, which is how a plain image blocks
    // the buttons beneath it.
    return hit;
  }
  return {};
}

bool OnScreen(Vec2 screen, Vec2 point) { return Rect{0, 0, screen.x, screen.y}.Contains(point); }

std::optional<Rect> WidgetScreenRect(const std::vector<const Scene*>& scenes, Vec2 screen,
                                     const Object& widget) {
  for (const ResolvedWidget& w : ResolveWidgets(scenes, screen))
    if (w.object == &widget && w.visible) return w.screenBounds;
  return std::nullopt;
}

std::optional<Vec2> PressPoint(const std::vector<const Scene*>& scenes, Vec2 screen,
                               const Object& widget) {
  const std::optional<Rect> rect = WidgetScreenRect(scenes, screen, widget);
  if (!rect) return std::nullopt;
  const Vec2 point = rect->Centre();
  if (!OnScreen(screen, point)) return std::nullopt;
  // Comparing the button itself also rejects a centre covered by another target or by a child with
  // its own enabled button. A widget without a Button only needs its centre on the screen.
  if (const auto* button = widget.GetComponent<Button>();
      button && HitTestUi(scenes, screen, point).button != button)
    return std::nullopt;
  return point;
}

}  // namespace pk
