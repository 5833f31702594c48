#include "piece/unit_controller.hpp"

#include "core/random.hpp"
#include "piece/d6.hpp"
#include "platform/app.hpp"
#include "platform/physics.hpp"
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
  if (soundFlg && SoundManager::sm) SoundManager::sm->PlayPick();
}
void UnitController::PlayPut() const {
  if (soundFlg && SoundManager::sm) SoundManager::sm->PlayPut();
}
void UnitController::PlayRoll() const {
  if (soundFlg && SoundManager::sm) SoundManager::sm->PlayRoll();
}

void UnitController::SetUnitType(int type) {
  object().transform.localEuler = {};
  Type = type;
}

int UnitController::GetUnitValue() const {
  if (const D6* reader = d6 ? d6 : object().GetComponent<D6>()) return reader->Value();
  return FaceValue(object().transform.localEuler);
}

void UnitController::SelectUnit(bool select) {
  PlayPick();
  const Vec3 p = object().Position();
  RigidBody* b = body();
  if (b) b->isKinematic = true;
  if (select) {
    object().SetPosition({p.x, p.y + LIFT_HEIGHT, p.z});
  } else {
    if (b) b->isKinematic = false;
    object().SetPosition({p.x, PUT_HEIGHT, p.z});
  }
}

void UnitController::SelectEnemyUnit() {
  PlayPick();
  const Vec3 p = object().Position();
  Tweens().Jump(ref(), p, HOP_HEIGHT, 1, HOP_TIME).SetLink(ref());
}

void UnitController::PutUnit(Object& tile, int xyAction, int xvalue, int yvalue) {
  const Vec3 tilePos = tile.Position();
  const Vec3 pos{tilePos.x, object().Position().y, tilePos.z};
  const float total = static_cast<float>(GetUnitValue()) * STEP_TIME;
  const int steps = xvalue + yvalue;
  // A zero-length move (its own tile) spends the whole time on one leg.
  const float tx = steps > 0 ? total * static_cast<float>(xvalue) / static_cast<float>(steps) : total;
  const float ty = steps > 0 ? total * static_cast<float>(yvalue) / static_cast<float>(steps) : 0.0f;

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
  sq.SetLink(ref()).OnComplete([this, pos] { AfterPut(pos); });
}

void UnitController::AfterPut(Vec3 pos) {
  PlayPut();
  SelectUnit(false);
  if (RigidBody* b = body()) b->velocity = {};
  object().SetPosition(pos);
}

void UnitController::RollUnit() { StartRoll(RollTarget(app().random())); }

void UnitController::RollUnitValueOne(bool flg) {
  StartRoll(RollValueOneTarget(app().random(), flg));
}

void UnitController::StartRoll(Euler ang) {
  PlayRoll();
  const Vec3 p = object().Position();
  TweenScheduler& tw = Tweens();
  sq = tw.NewSequence();
  sq.Append(tw.Jump(ref(), p, ROLL_JUMP_HEIGHT, 1, ROLL_TIME)).Join(tw.Rotate(ref(), ang, ROLL_TIME));
  sq.SetLink(ref()).OnComplete([this, p, ang] { AfterRoll(p, ang); });
}

void UnitController::AfterRoll(Vec3 pos, Euler ang) {
  SelectUnit(false);
  if (RigidBody* b = body()) b->velocity = {};
  object().SetPosition(pos);
  object().transform.localEuler = ang;
}

UnitController& AddDiePieceParts(Object& die, Material material, float meshScale) {
  Object* model = &die;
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
