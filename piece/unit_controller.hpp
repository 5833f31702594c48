#pragma once
// The die piece in a scene: owner, cell, face value and the four actions with their animations.

#include <array>

#include "core/face.hpp"
#include "core/unit.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"

namespace pk {

class D6;
class RigidBody;

class UnitController : public Component, public Unit {
 public:
  // Heights in scene units.
  static constexpr float PUT_HEIGHT = 0.95f;   // a die put down stands here
  static constexpr float LIFT_HEIGHT = 3.0f;   // a picked-up die hangs this much higher
  static constexpr float STEP_TIME = 0.1f;     // a move lasts face value x this
  static constexpr float ROLL_TIME = 1.5f;
  static constexpr float ROLL_JUMP_HEIGHT = 2.0f;
  static constexpr float HOP_TIME = 0.5f;      // an inspected opposing die hops
  static constexpr float HOP_HEIGHT = 1.0f;

  // True: the actions play their sounds (match dice); false: silent (tutorial demo dice).
  bool soundFlg = true;
  // The quarter turns rolls aim at (the rules' own table draws them).
  std::array<int, 4> angAry = pk::angAry;
  // The die's own parts, looked up when it first becomes active.
  RigidBody* rb = nullptr;
  D6* d6 = nullptr;
  // The latest move or roll; a new one replaces the handle without stopping the old one.
  Sequence sq;

  void Awake() override;

  // Unrotated (shows 5) and owned by `type`.
  void SetUnitType(int type);
  // 1..6, or 0 while the die lies on no face.
  int GetUnitValue() const override;

  // Picks the die up (raised by LIFT_HEIGHT, held still) or puts it down on its tile.
  void SelectUnit(bool select);
  // Hops in place: an opposing die being inspected.
  void SelectEnemyUnit();
  // Travels to `tile`: xyAction 0 both axes together, 1 x then y, 2 y then x (y is the
  // scene's z). Keeps its height and orientation; AfterPut runs when it arrives.
  void PutUnit(Object& tile, int xyAction, int xvalue, int yvalue);
  void AfterPut(Vec3 pos);
  // Jumps and turns onto a random face; AfterRoll runs when it lands.
  void RollUnit();
  // As RollUnit, but ends on 1 (flg) or on one of 2..5.
  void RollUnitValueOne(bool flg);
  // As RollUnit, but ends on `ang`, an outcome drawn elsewhere (the match's rules).
  void RollUnitTo(Euler ang) { StartRoll(ang); }
  void AfterRoll(Vec3 pos, Euler ang);

 private:
  void StartRoll(Euler ang);
  RigidBody* body();
  void PlayPick() const;
  void PlayPut() const;
  void PlayRoll() const;
};

// The parts of a die object: mesh, collider, body, face reader and the piece itself. A scene
// builder calls it inside its "DiceWhite" / "DiceBlack" template build. A `meshScale` other
// than 1 puts the mesh on a "Model" child of that scale, so the die can be shown at a scale of
// its own while its mesh keeps its size.
UnitController& AddDiePieceParts(Object& die, Material material = Material::DotDiceWhite,
                                 float meshScale = 1);

}  // namespace pk
