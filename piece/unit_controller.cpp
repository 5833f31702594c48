/*
 * Moves a die along the line from its resting place, the foot, to the camera, handling positions
 * as shares of that line. PutUnit and StartRoll keep their tween sequence in sq, and its
 * completion runs AfterPut or AfterRoll. Both of these release the body with SelectUnit(false),
 * zero its velocity and call LetGo, after which Update steers the fall until the die reaches the
 * foot. LetGo alone raises dropping_; a new selection, move or roll clears it.
 */
#include "piece/unit_controller.hpp"

#include <algorithm>
#include <cmath>

#include "core/random.hpp"
#include "piece/d6.hpp"
#include "platform/app.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "shell/sound_manager.hpp"

namespace pk {

void UnitController::Awake() {
  rb = object().GetComponent<RigidBody>();
  d6 = object().GetComponent<D6>();
}

RigidBody* UnitController::body() {
  if (!rb) rb = object().GetComponent<RigidBody>();
  return rb;
}

void UnitController::PlayPick() const {
  if (soundFlg) SoundManager::sm(app()).PlayPick();
}
void UnitController::PlayPut() const {
  if (soundFlg) SoundManager::sm(app()).PlayPut();
}
void UnitController::PlayRoll() const {
  if (soundFlg) SoundManager::sm(app()).PlayRoll();
}

// Clearing the angles makes the die show 5, whatever it was rolled to before.
void UnitController::SetUnitType(int type) {
  object().transform.localEuler = {};
  Type = type;
}

int UnitController::GetUnitValue() const {
  if (const D6* reader = d6 ? d6 : object().GetComponent<D6>()) return reader->Value();
  return FaceValue(object().transform.localEuler);
}

// Measures by height alone, so a die slightly off the line still gets a share. A level line has no
// height to divide by and uses the projection onto it; a line of no length gives 0.
float CameraLine::ShareOf(Vec3 p) const {
  if (std::abs(toCamera.y) > 1e-6f) return (p.y - foot.y) / toCamera.y;
  const float length = Dot(toCamera, toCamera);
  return length > 0 ? Dot(p - foot, toCamera) / length : 0;
}

CameraLine UnitController::LineFrom(Vec3 foot) const {
  if (const Camera* cam = app().MainCamera()) {
    const Vec3 c = cam->object().Position();
    // A camera level with the foot or below it gives no upward line, so the vertical one is used
    // instead.
    if (c.y > foot.y + 1e-3f) return {foot, c - foot};
  }
  return {foot, {0, REFERENCE_CAMERA_DISTANCE, 0}};
}

CameraLine UnitController::LineThrough(Vec3 p) const {
  if (p.y > PUT_HEIGHT + 1e-4f)
    if (const Camera* cam = app().MainCamera()) {
      const Vec3 c = cam->object().Position();
      if (c.y > p.y + 1e-3f) {
        // Extends the ray from the camera through p down to the resting height. With the camera 8
        // above that height and p 2 above it, the factor is 8 / 6, a third further than p.
        const Vec3 foot = c + (p - c) * ((c.y - PUT_HEIGHT) / (c.y - p.y));
        return {foot, c - foot};
      }
    }
  return LineFrom({p.x, PUT_HEIGHT, p.z});
}

// Lifting adds liftShare to the share the die already has, so a second lift without a put-down
// raises it further. Kinematic while held, the body is handed back to physics on put-down, which
// places the die at the foot of its line.
void UnitController::SelectUnit(bool select) {
  PlayPick();
  dropping_ = false;
  const Vec3 p = object().Position();
  RigidBody* b = body();
  if (b) b->isKinematic = true;
  const CameraLine line = LineThrough(p);
  if (select) {
    object().SetPosition(line.At(line.ShareOf(p) + liftShare));
  } else {
    if (b) b->isKinematic = false;
    object().SetPosition(line.foot);
  }
}

void UnitController::SelectEnemyUnit() {
  PlayPick();
  HopTowardCamera(HOP_SHARE, HOP_TIME).SetLink(ref());
}

Tween UnitController::HopTowardCamera(float share, float duration) {
  const Vec3 p = object().Position();
  const CameraLine line = LineThrough(p);
  const Vec3 foot = line.foot;
  const float from = line.ShareOf(p);
  const ObjectRef self = ref();
  // Up the line and back, a parabola in time as a jump is. The line is the camera's as it
  // stands each frame: the match's placing rolls start before the layout has placed it.
  Tween hop = Tweens().Float(0, 1, duration, [this, self, foot, from, share](float t) {
    // The factor 4t(1 - t) is 0 at both ends, 0.75 at a quarter of the time and 1 halfway, so the
    // hop peaks at exactly share above its start.
    if (self) object().SetPosition(LineFrom(foot).At(from + share * 4 * t * (1 - t)));
  });
  hop.SetEase(Ease::Linear);
  return hop;
}

void UnitController::PutUnit(Object& tile, int xyAction, int xvalue, int yvalue) {
  dropping_ = false;
  const Vec3 here = object().Position();
  const Vec3 tilePos = tile.Position();
  // As far along the line over the target tile as the die is along its own.
  const Vec3 pos = LineFrom({tilePos.x, PUT_HEIGHT, tilePos.z}).At(LineThrough(here).ShareOf(here));
  // A 5 going 3 columns and 2 rows takes 5 steps of time: 3/5 of it along x and 2/5 along z. A
  // value of 0 makes the move instant.
  const float total = static_cast<float>(GetUnitValue()) * STEP_TIME;
  const int steps = xvalue + yvalue;
  // A zero-length move (its own tile) spends the whole time on one leg.
  const float tx =
      steps > 0 ? total * static_cast<float>(xvalue) / static_cast<float>(steps) : total;
  const float ty =
      steps > 0 ? total * static_cast<float>(yvalue) / static_cast<float>(steps) : 0.0f;

  TweenScheduler& tw = Tweens();
  sq = tw.NewSequence();
  switch (xyAction) {
    case 1:
      sq.Append(tw.MoveX(ref(), pos.x, tx)).Append(tw.MoveZ(ref(), pos.z, ty));
      break;
    case 2:
      sq.Append(tw.MoveZ(ref(), pos.z, ty)).Append(tw.MoveX(ref(), pos.x, tx));
      break;
    default:
      sq.Append(tw.MoveX(ref(), pos.x, total)).Join(tw.MoveZ(ref(), pos.z, total));
      break;
  }
  // The line over the target may stand higher or lower (a camera that does not look straight
  // down): the height follows over the whole way.
  if (std::abs(pos.y - here.y) > 1e-5f) sq.Insert(0, tw.MoveY(ref(), pos.y, total));
  sq.SetLink(ref()).OnComplete([this, pos] { AfterPut(pos); });
}

// SelectUnit(false) sets the die on its foot and clears dropping_, so LetGo has to come after it
// to put the die back at pos and start the fall.
void UnitController::AfterPut(Vec3 pos) {
  PlayPut();
  SelectUnit(false);
  if (RigidBody* b = body()) b->velocity = {};
  LetGo(pos);
}

void UnitController::RollUnit() { StartRoll(RollTarget(app().random())); }

void UnitController::RollUnitValueOne(bool flg) {
  StartRoll(RollValueOneTarget(app().random(), flg));
}

void UnitController::StartRoll(Euler ang) {
  PlayRoll();
  dropping_ = false;
  // Taken before the hop starts, so a held die falls from the height it was held at.
  const Vec3 p = object().Position();
  TweenScheduler& tw = Tweens();
  sq = tw.NewSequence();
  sq.Append(HopTowardCamera(ROLL_JUMP_SHARE, ROLL_TIME)).Join(tw.Rotate(ref(), ang, ROLL_TIME));
  sq.SetLink(ref()).OnComplete([this, p, ang] { AfterRoll(p, ang); });
}

void UnitController::AfterRoll(Vec3 pos, Euler ang) {
  SelectUnit(false);
  if (RigidBody* b = body()) b->velocity = {};
  LetGo(pos);
  // Sets the drawn angles exactly, so the value read afterwards is that of the drawn face.
  object().transform.localEuler = ang;
}

void UnitController::LetGo(Vec3 pos) {
  object().SetPosition(pos);
  dropFrom_ = pos;
  dropTo_ = LineThrough(pos).foot;
  // A die already at its resting height has nothing to fall and is left alone.
  dropping_ = pos.y > dropTo_.y + 1e-4f;
}

// Physics changes only the height here; x and z are derived from it, so halfway down the die is
// halfway between dropFrom_ and dropTo_. Picking it up in mid-fall makes the body kinematic, which
// ends the steering.
void UnitController::Update() {
  if (!dropping_) return;
  const RigidBody* b = body();
  if (!b || b->isKinematic) {
    dropping_ = false;
    return;
  }
  // Gravity has the height; the die keeps to its line for it.
  const Vec3 p = object().Position();
  const float span = dropFrom_.y - dropTo_.y;
  if (p.y <= dropTo_.y + 1e-4f || span <= 0) {
    object().SetPosition(dropTo_);
    dropping_ = false;
    return;
  }
  const float t = std::clamp((p.y - dropTo_.y) / span, 0.0f, 1.0f);
  object().SetPosition(
      {dropTo_.x + (dropFrom_.x - dropTo_.x) * t, p.y, dropTo_.z + (dropFrom_.z - dropTo_.z) * t});
}

UnitController& AddDiePieceParts(Object& die, Material material, float meshScale) {
  Object* model = &die;
  // A scale other than 1 goes on a child holding the mesh, leaving the die's own scale and
  // collider object untouched.
  if (meshScale != 1) {
    model = &die.scene().Create("Model", &die);
    model->transform.localScale = {meshScale, meshScale, meshScale};
  }
  auto& mr = model->AddComponent<MeshRenderer>();
  mr.mesh = MeshKind::Die;
  mr.material = material;
  die.AddComponent<BoxCollider>();
  die.AddComponent<RigidBody>();
  die.AddComponent<D6>();
  return die.AddComponent<UnitController>();
}

}  // namespace pk
