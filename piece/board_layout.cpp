#include "piece/board_layout.hpp"

#include <algorithm>

#include "platform/app.hpp"

namespace pk {

void BoardLayout::Update() {
  ScreenLayout::Update();
  if (Object* cam = camera.get()) PlaceBoardCamera(*cam, fit_);
}

Rect BoardLayout::RoomFor(const ScreenShape& shape) const {
  const float gap = margin * shape.scale;
  std::vector<Rect> blocked;
  for (const Rect& r : KeepClearRects(app(), keepClear, shape.scale)) blocked.push_back(r.Inflated(gap));
  // The house banner strip along the bottom edge, shown or about to be.
  blocked.push_back({0, 0, shape.screen.x, shape.bannerTop * shape.scale + gap});
  return FreeArea(shape.safe.Inflated(-gap), blocked);
}

void BoardLayout::Arrange(ScreenShape& shape) {
  // Both arrangements; the one that gives the board more room wins (portrait on a tie).
  struct Option {
    bool landscape;
    Rect room;
    BoardCameraFit fit;
  };
  std::vector<Option> options;
  for (const bool landscape : {false, true}) {
    shape.landscape = landscape;
    if (arrange) arrange(shape);
    const Rect room = RoomFor(shape);
    const Rect area{room.x / shape.screen.x, room.y / shape.screen.y, room.width / shape.screen.x,
                    room.height / shape.screen.y};
    options.push_back({landscape, room, FitBoardCamera(shape.screen.x / shape.screen.y, area)});
  }
  const Option& portrait = options[0];
  const Option& landscape = options[1];
  const bool takeLandscape =
      landscape.fit.fits && (!portrait.fit.fits || landscape.fit.position.y < portrait.fit.position.y);
  const Option& chosen = takeLandscape ? landscape : portrait;
  shape.landscape = chosen.landscape;
  if (!takeLandscape && arrange) arrange(shape);
  room_ = chosen.room;
  if (chosen.fit.fits) fit_ = chosen.fit;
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
