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

// The line a die comes toward the camera on, from its resting place on its tile to the camera.
struct CameraLine {
  Vec3 foot;      // the resting place: a tile's middle at PUT_HEIGHT
  Vec3 toCamera;  // from the foot to the camera
  Vec3 At(float share) const { return foot + toCamera * share; }
  // How far along the line a point of it stands, as a share of the way to the camera.
  float ShareOf(Vec3 p) const;
};

class UnitController : public Component, public Unit {
 public:
  // Heights and distances in scene units, times in seconds.
  static constexpr float PUT_HEIGHT = 0.95f;  // a die put down stands here
  static constexpr float LIFT_HEIGHT = 3.0f;  // how far a picked-up die comes up
  static constexpr float STEP_TIME = 0.1f;    // a move lasts face value x this
  static constexpr float ROLL_TIME = 1.5f;
  static constexpr float ROLL_JUMP_HEIGHT = 2.0f;
  static constexpr float HOP_TIME = 0.5f;  // an inspected opposing die hops
  static constexpr float HOP_HEIGHT = 1.0f;

  // A held die, a roll's jump and a hop come toward the camera along the line from the camera
  // through the die's resting place, so the die stays over its own tile and looks nearer. They
  // go a share of the way: on an upright phone, whose camera stands REFERENCE_CAMERA_DISTANCE
  // from the middle of the board, that is LIFT_HEIGHT, ROLL_JUMP_HEIGHT and HOP_HEIGHT; where
  // the camera stands closer (landscape, a square window) the distances shrink in proportion,
  // so a held die and a roll's top show the same size on every window.
  static constexpr float REFERENCE_CAMERA_DISTANCE = 10.1f;
  static constexpr float LIFT_SHARE = LIFT_HEIGHT / REFERENCE_CAMERA_DISTANCE;
  static constexpr float ROLL_JUMP_SHARE = ROLL_JUMP_HEIGHT / REFERENCE_CAMERA_DISTANCE;
  static constexpr float HOP_SHARE = HOP_HEIGHT / REFERENCE_CAMERA_DISTANCE;
  // How much bigger than at rest the die shows: held up, and at the top of a roll from there.
  static constexpr float HELD_SIZE = 1 / (1 - LIFT_SHARE);
  static constexpr float ROLL_TOP_SIZE = 1 / (1 - LIFT_SHARE - ROLL_JUMP_SHARE);

  // True: the actions play their sounds (match dice); false: silent (tutorial demo dice).
  bool soundFlg = true;
  // How far a pick-up brings the die toward the camera, as a share of the way.
  float liftShare = LIFT_SHARE;
  // The quarter turns rolls aim at (the rules' own table draws them).
  std::array<int, 4> angAry = pk::angAry;
  // The die's own parts, looked up when it first becomes active.
  RigidBody* rb = nullptr;
  D6* d6 = nullptr;
  // The latest move or roll; a new one replaces the handle without stopping the old one.
  Sequence sq;

  void Awake() override;
  // A die let go above its tile falls along its camera line, landing on the tile's middle.
  void Update() override;

  // Unrotated (shows 5) and owned by `type`.
  void SetUnitType(int type);
  // 1..6, or 0 while the die lies on no face.
  int GetUnitValue() const override;

  // Picks the die up (liftShare of the way to the camera, held still) or puts it down on its
  // tile, at the foot of the line it is on.
  void SelectUnit(bool select);
  // Hops in place, toward the camera: an opposing die being inspected.
  void SelectEnemyUnit();
  // Travels to `tile`: xyAction 0 both axes together, 1 x then y, 2 y then x (y is the
  // scene's z). Keeps its lift (arriving on the line over `tile`) and its orientation;
  // AfterPut runs when it arrives.
  void PutUnit(Object& tile, int xyAction, int xvalue, int yvalue);
  // Lets go of the die at `pos`, to fall along its camera line onto the tile below.
  void AfterPut(Vec3 pos);
  // Jumps toward the camera and turns onto a random face; AfterRoll runs when it lands.
  void RollUnit();
  // As RollUnit, but ends on 1 (flg) or on one of 2..5.
  void RollUnitValueOne(bool flg);
  // As RollUnit, but ends on `ang`, an outcome drawn elsewhere (the match's rules).
  void RollUnitTo(Euler ang) { StartRoll(ang); }
  // Lets go of the die at `pos` turned to `ang`, to fall along its camera line.
  void AfterRoll(Vec3 pos, Euler ang);

  // The line from the camera through `p` (a die's place), its foot at PUT_HEIGHT. A die at or
  // below that height, and any die in a scene without a camera, has the straight-up line of
  // REFERENCE_CAMERA_DISTANCE.
  CameraLine LineThrough(Vec3 p) const;
  // Falling along its camera line after being let go.
  bool Dropping() const { return dropping_; }

 private:
  void StartRoll(Euler ang);
  // A hop `share` of the way up the camera line and back down over `duration`.
  Tween HopTowardCamera(float share, float duration);
  void LetGo(Vec3 pos);
  CameraLine LineFrom(Vec3 foot) const;
  RigidBody* body();
  void PlayPick() const;
  void PlayPut() const;
  void PlayRoll() const;

  bool dropping_ = false;
  Vec3 dropFrom_{};
  Vec3 dropTo_{};
};

// The parts of a die object: mesh, collider, body, face reader and the piece itself. A scene
// builder calls it inside its "DiceWhite" / "DiceBlack" template build. A `meshScale` other
// than 1 puts the mesh on a "Model" child of that scale, so the die can be shown at a scale of
// its own while its mesh keeps its size.
UnitController& AddDiePieceParts(Object& die, Material material = Material::DotDiceWhite,
                                 float meshScale = 1);

}  // namespace pk
