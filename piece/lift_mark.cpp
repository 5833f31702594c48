/*
 * Builds a frame of four bars and shows it on the board under one die while that die is held up.
 * MakeLiftMark creates the bars hidden and gives the component a reference to the die. From then
 * on Update switches the bars, follows the die's x and z, and destroys the mark once the reference
 * is empty.
 */
#include "piece/lift_mark.hpp"

#include "piece/board_stage.hpp"
#include "piece/unit_controller.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

constexpr float FRAME_SIZE = TILE_WIDTH - 0.04f;
constexpr float FRAME_BAR = 0.07f;
constexpr float FRAME_THICKNESS = 0.02f;

}  // namespace

bool LiftMark::Held(const Object& die) {
  // With a lift of 3, the die counts as held when more than 2.5 above its resting height.
  return die.ActiveInHierarchy() &&
         die.Position().y > UnitController::PUT_HEIGHT + UnitController::LIFT_HEIGHT - 0.5f;
}

void LiftMark::Update() {
  Object* d = die.get();
  if (!d) {
    app().Destroy(ref());
    return;
  }
  const bool held = Held(*d);
  // Only the bars are switched; the mark object that runs this Update stays active.
  for (Object* bar : object().Children()) bar->SetActive(held);
  if (held) {
    const Vec3 p = d->Position();
    object().transform.localPosition = {p.x, TILE_HEIGHT / 2 + FRAME_THICKNESS / 2, p.z};
  }
}

LiftMark& MakeLiftMark(Scene& s, Object& die) {
  Object& mark = s.Create("LiftMark");
  const float offset = (FRAME_SIZE - FRAME_BAR) / 2;
  struct Bar {
    Vec3 at, size;
  };
  // The side bars are two bar widths shorter, so they fit between the other two without
  // overlapping at the corners.
  const Bar bars[] = {{{0, 0, offset}, {FRAME_SIZE, FRAME_THICKNESS, FRAME_BAR}},
                      {{0, 0, -offset}, {FRAME_SIZE, FRAME_THICKNESS, FRAME_BAR}},
                      {{offset, 0, 0}, {FRAME_BAR, FRAME_THICKNESS, FRAME_SIZE - 2 * FRAME_BAR}},
                      {{-offset, 0, 0}, {FRAME_BAR, FRAME_THICKNESS, FRAME_SIZE - 2 * FRAME_BAR}}};
  for (const Bar& b : bars) {
    Object& bar = s.Create("Bar", &mark);
    bar.transform.localPosition = b.at;
    bar.transform.localScale = b.size;
    auto& mr = bar.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Box;
    mr.material = Material::Plain;
    mr.colour = kit::GOLD;
    bar.SetActive(false);
  }
  auto& lm = mark.AddComponent<LiftMark>();
  lm.die = die.ref();
  return lm;
}

}  // namespace pk
