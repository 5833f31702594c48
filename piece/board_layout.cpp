#include "piece/board_layout.hpp"

#include <algorithm>

#include "platform/app.hpp"

namespace pk {

void BoardLayout::Update() {
  ScreenLayout::Update();
  if (Object* cam = camera.get()) PlaceBoardCamera(*cam, fit_);
}

Rect BoardLayout::RoomFor(const ScreenShape& shape, bool mirrored) const {
  const float gap = margin * shape.scale;
  std::vector<Rect> blocked;
  for (const Rect& r : KeepClearRects(app(), keepClear, shape.scale)) {
    blocked.push_back(r.Inflated(gap));
    if (mirrored)
      blocked.push_back(Rect{shape.screen.x - r.x - r.width, r.y, r.width, r.height}.Inflated(gap));
  }
  // The house banner strip along the bottom edge, shown or about to be.
  blocked.push_back({0, 0, shape.screen.x, shape.bannerTop * shape.scale + gap});
  return FreeArea(shape.safe.Inflated(-gap), blocked);
}

Rect BoardLayout::HeldRoomFor(const ScreenShape& shape, bool mirrored) const {
  // Half the margin: room for a breathing arrow to grow.
  const float gap = margin * shape.scale / 2;
  std::vector<Rect> blocked;
  for (const Rect& r : KeepClearRects(app(), keepClear, shape.scale, false)) {
    blocked.push_back(r.Inflated(gap));
    if (mirrored)
      blocked.push_back(Rect{shape.screen.x - r.x - r.width, r.y, r.width, r.height}.Inflated(gap));
  }
  const float bannerTop = shape.bannerTop * shape.scale;
  const Rect safe = shape.safe;
  const float bottom = std::max(safe.y, bannerTop);
  return FreeArea({safe.x, bottom, safe.width, safe.y + safe.height - bottom}, blocked);
}

namespace {

Rect Fractions(Rect r, Vec2 screen) {
  return {r.x / screen.x, r.y / screen.y, r.width / screen.x, r.height / screen.y};
}

}  // namespace

void BoardLayout::Arrange(ScreenShape& shape) {
  // Every arrangement, each with the board's room as the widgets leave it and, for a balanced
  // layout, also mirrored; the one that gives the board the most room wins (the first tried on
  // a tie, portrait before landscape), and a mirrored room that costs the board at most a
  // twentieth of its size beats it.
  struct Option {
    bool landscape;
    int variant;
    bool mirrored;
    Rect room;
    BoardCameraFit fit;
    // The board's size on the screen goes with one over the camera's height above the tiles.
    float Size() const {
      return fit.fits ? 1 / std::max(1e-3f, fit.position.y - TILE_HEIGHT / 2) : 0;
    }
  };
  std::vector<Option> options;
  for (const bool landscape : {false, true})
    for (int variant = 0; variant < std::max(1, landscape ? landscapeVariants : portraitVariants);
         ++variant) {
      shape.landscape = landscape;
      shape.variant = variant;
      if (arrange) arrange(shape);
      for (const bool mirrored : {false, true}) {
        if (mirrored && !balanced) continue;
        const Rect room = RoomFor(shape, mirrored);
        const Rect held = HeldRoomFor(shape, mirrored);
        options.push_back(
            {landscape, variant, mirrored, room,
             FitBoardCamera(shape.screen.x / shape.screen.y, Fractions(room, shape.screen),
                            Fractions(held, shape.screen))});
      }
    }
  float best = 0;
  for (const Option& o : options) best = std::max(best, o.Size());
  const Option* chosen = &options.front();
  for (const Option& o : options) {
    const bool near = o.Size() >= best * 0.95f;
    const bool better = o.mirrored != chosen->mirrored ? o.mirrored : o.Size() > chosen->Size();
    if (near && (chosen->Size() < best * 0.95f || better)) chosen = &o;
  }
  shape.landscape = chosen->landscape;
  shape.variant = chosen->variant;
  if (arrange) arrange(shape);
  room_ = chosen->room;
  if (chosen->fit.fits) fit_ = chosen->fit;
  Object* cam = camera.get();
  if (cam) PlaceBoardCamera(*cam, fit_);
  if (follow && cam) follow(shape, BoardOnScreen(app()));
}

Rect BoardOnScreen(const App& app) {
  const float edge = 2 + TILE_WIDTH / 2;
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  for (const float x : {-edge, edge})
    for (const float z : {-edge, edge})
      if (const auto p = app.WorldToScreen({x, TILE_HEIGHT / 2, z})) {
        left = std::min(left, p->x);
        right = std::max(right, p->x);
        bottom = std::min(bottom, p->y);
        top = std::max(top, p->y);
      }
  if (right < left) return {};
  return {left, bottom, right - left, top - bottom};
}

}  // namespace pk
