#include "match/last_move_mark.hpp"

#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"

namespace pk {

LastMoveMark LastMoveMark::Build(Scene& s) {
  // The ticks lie along the middle of the gaps between tiles, a little narrower than the gap,
  // and stand just proud of the tile tops so that no tile hides them from the camera.
  constexpr float bar = (1 - TILE_WIDTH) * 0.6f;
  constexpr float height = 0.02f;
  constexpr float reach = 0.5f + bar / 2;           // the outer edge of a corner
  constexpr float along = reach - TICK_LENGTH / 2;  // where an arm's middle lies
  LastMoveMark m;
  for (ObjectRef& mark : m.marks_) {
    Object& o = s.Create("LastMoveMark");
    o.transform.localPosition = {0, TILE_HEIGHT / 2 + 0.005f - height / 2, 0};
    for (const float sx : {-1.0f, 1.0f})
      for (const float sz : {-1.0f, 1.0f})
        for (const bool acrossX : {true, false}) {
          Object& b = s.Create("LastMoveMarkBar", &o);
          b.transform.localPosition =
              acrossX ? Vec3{sx * along, 0, sz * 0.5f} : Vec3{sx * 0.5f, 0, sz * along};
          b.transform.localScale =
              acrossX ? Vec3{TICK_LENGTH, height, bar} : Vec3{bar, height, TICK_LENGTH};
          auto& mr = b.AddComponent<MeshRenderer>();
          mr.mesh = MeshKind::Box;
          mr.material = Material::Plain;
          mr.colour = COLOUR;
        }
    o.SetActive(false);
    mark = o;
  }
  return m;
}

void LastMoveMark::MoveStarts(GridPos from, GridPos to) {
  Hide();
  move_ = {from, to};
}

void LastMoveMark::Show() {
  if (!move_) return;
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    Object* o = marks_[i].get();
    if (!o) continue;
    const Vec3 tile = CellPosition((*move_)[i]);
    o->transform.localPosition.x = tile.x;
    o->transform.localPosition.z = tile.z;
    // A roll has one tile: the second mark would only lie over the first.
    o->SetActive(i == 0 || (*move_)[1] != (*move_)[0]);
  }
}

void LastMoveMark::Hide() {
  for (const ObjectRef& o : marks_)
    if (o) o->SetActive(false);
}

std::optional<std::array<GridPos, 2>> LastMoveMark::Shown() const {
  if (!move_ || !marks_[0] || !marks_[0]->activeSelf()) return std::nullopt;
  return move_;
}

}  // namespace pk
