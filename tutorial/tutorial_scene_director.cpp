#include "tutorial/tutorial_scene_director.hpp"

#include "piece/unit_controller.hpp"
#include "platform/app.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"
#include "title/title_scene_director.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::Connect;
using kit::SetArrow;

constexpr int LAST_PAGE = TutorialSceneDirector::tutorialPageMax - 1;

}  // namespace

// --- Start-up and frame ------------------------------------------------------------------

void TutorialSceneDirector::Start() {
  if (TitleSceneDirector::JapaneseFlg) {
    tutorialTitleAry = &tutorialTitleAry_Ja;
    tutorialDiscriptionAry = &tutorialDiscriptionAry_Ja;
  } else {
    tutorialTitleAry = &tutorialTitleAry_En;
    tutorialDiscriptionAry = &tutorialDiscriptionAry_En;
  }

  for (const ObjectRef& arrow : {buttonTutorialL, buttonTutorialR}) kit::Breathe(arrow);

  Connect(buttonTutorialL, [this] { ClickTutorialL(); });
  Connect(buttonTutorialR, [this] { ClickTutorialR(); });
  Connect(buttonPanel, [this] { ClickTutorialR(); });
  Connect(buttonTutorialBack, [this] { ClickTutorialBack(); });

  TutorialPanelInit();

  if (textTap) Tweens().Fade(textTap, 0, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetLink(ref());

  tiles = {};
  units = {};
  waitTimer = 0.1f;
  InitTilesAndUnits();
}

void TutorialSceneDirector::Update() {
  Discription();
  if (app().Input().backKeyDown) app().Quit();
}

// --- Pages -------------------------------------------------------------------------------

void TutorialSceneDirector::Discription() {
  Text* title = kit::TextOf(textDiscriptionTitle);
  Text* description = kit::TextOf(textDiscription);
  if (!TitleSceneDirector::JapaneseFlg) {
    if (title) title->fontSize = 60;
    if (description) description->fontSize = 50;
  }
  if (title) title->text = "[" + (*tutorialTitleAry)[tutorialPageCount] + "]";
  if (description) description->text = (*tutorialDiscriptionAry)[tutorialPageCount];

  if (isWait()) return;

  for (const ObjectRef& die : allUnits)
    if (die && !die->activeSelf()) die->SetActive(true);

  if (pageFlg) {
    PopIn();
    pageFlg = false;
  }
  SetUnitsDefault(tutorialPageCount);
  ResetMovableTiles();

  if (isAnimationWait()) return;

  RunDemonstration(tutorialPageCount);
}

void TutorialSceneDirector::PopIn() {
  for (const ObjectRef& die : allUnits) {
    if (!die) continue;
    // A cycle starts from still dice: what the last page left running (a roll, a move, a
    // shrink) would otherwise carry on over the new layout.
    Tweens().KillFor(*die);
    die->transform.localScale = {0, 0, 0};
    Tweens().Scale(die, DICE_SCALE, POP_TIME).SetLink(die);
  }
}

bool TutorialSceneDirector::isWait() {
  if (waitTimer > 0) {
    waitTimer -= app().DeltaTime();
    pageFlg = true;
    return true;
  }
  return false;
}

bool TutorialSceneDirector::isAnimationWait() {
  if (animationWaitTimer > 0) {
    animationWaitTimer -= app().DeltaTime();
    return true;
  }
  animationWaitTimer = 1;
  return false;
}

void TutorialSceneDirector::EndAnimation() {
  waitTimer = 0;
  animationWaitTimer = 1;
}

void TutorialSceneDirector::TutorialPanelInit() {
  app().Log("TutorialPanelInit");
  if (tutorialPageCount == 0) {
    SetArrow(buttonTutorialL, false);
  } else {
    SetArrow(buttonTutorialL, true);
    SetArrow(buttonTutorialR, true);
  }
}

void TutorialSceneDirector::ClickTutorialL() {
  app().Log("clickTutorialL");
  if (tutorialPageCount == 0) return;
  --tutorialPageCount;
  waitTimer = 0;
  animationWaitTimer = 1;
  kit::SetText(textTap, TAP_TO_NEXT);
  pageFlg = true;
  if (tutorialPageCount != 0) {
    SetArrow(buttonTutorialL, true);
    SetArrow(buttonTutorialR, true);
  } else {
    SetArrow(buttonTutorialL, false);
  }
}

void TutorialSceneDirector::ClickTutorialR() {
  app().Log("clickTutorialR");
  if (endFlg) return;
  waitTimer = 0;
  animationWaitTimer = 1;
  if (tutorialPageCount == LAST_PAGE) {
    endFlg = true;
    if (SoundManager::sm) SoundManager::sm->playEnd();
    app().Save().SaveBool("TutorialFlg", false);
    ChangeScene(app(), TitleSceneDirector::fromtitleFlg ? TITLE_SCENE : MAIN_SCENE);
    return;
  }
  ++tutorialPageCount;
  pageFlg = true;
  if (tutorialPageCount == LAST_PAGE) {
    kit::SetText(textTap, TitleSceneDirector::fromtitleFlg ? TAP_TO_TITLE : TAP_TO_GAME);
    SetArrow(buttonTutorialR, false);
  } else {
    SetArrow(buttonTutorialL, true);
    SetArrow(buttonTutorialR, true);
  }
}

void TutorialSceneDirector::ClickTutorialBack() {
  kit::PressShake(buttonTutorialBack);
  ChangeScene(app(), TITLE_SCENE);
}

// --- Board -------------------------------------------------------------------------------

void TutorialSceneDirector::InitTilesAndUnits() {
  LayOutBoard(scene(), tilePrefab.get(), tiles, units, [this](GridPos cell, int type, Vec3 pos) {
    UnitController* die = MakePlayer(cell.x, cell.y, type, pos);
    if (die) {
      // No first roll: each column shows its own face from the start.
      die->object().transform.localEuler = COLUMN_ANGLES[cell.x];
      allUnits.push_back(die->ref());
    }
    return die;
  });
}

UnitController* TutorialSceneDirector::MakePlayer(int i, int j, int type, Vec3 pos) {
  const bool dots = TitleSceneDirector::diceTypeFlg;
  SetDieTemplateMaterial(diceWhite, dots ? materialDotDiceWhite : materialNumberDiceWhite);
  SetDieTemplateMaterial(diceBlack, dots ? materialDotDiceBlack : materialNumberDiceBlack);
  const ObjectRef prefab = type == 0 ? diceWhite : diceBlack;
  if (!prefab) return nullptr;
  UnitController* unit = PlaceDie(scene(), *prefab, type, {i, j}, pos);
  if (!unit) return nullptr;
  unit->object().transform.localScale = {0, 0, 0};  // seen only once popped in
  unit->soundFlg = false;
  return unit;
}

UnitController* TutorialSceneDirector::UnitAt(int x, int y) const {
  if (x < 0 || x >= TILE_X || y < 0 || y >= TILE_Y) return nullptr;
  return static_cast<UnitController*>(units[x][y]);
}

void TutorialSceneDirector::SetUnitsDefault(int num) {
  const auto is = [](int x, int y, int cx, int cy) { return x == cx && y == cy; };
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      UnitController* u = UnitAt(x, y);
      if (!u) continue;
      Object& o = u->object();
      u->SelectUnit(true);
      GridPos at{x, y};
      bool hidden = false;
      if (num == 8 && is(x, y, 0, 4)) at = {0, 2};
      if (num == 8 && is(x, y, 3, 0)) at = {3, 1};
      if (num == 11 && is(x, y, 2, 4)) at = {3, 3};
      if ((num == 12 || num == 13) && (is(x, y, 0, 4) || is(x, y, 3, 4) || is(x, y, 4, 4))) hidden = true;
      if (num == 13 && (is(x, y, 0, 0) || is(x, y, 4, 0))) hidden = true;
      o.SetPosition(CellPosition(at));
      if (hidden) o.SetActive(false);
      o.transform.localEuler = COLUMN_ANGLES[x];
      u->SelectUnit(false);
    }
}

void TutorialSceneDirector::MarkMovableTiles(const TileList& ts, Colour c) {
  PaintTiles(tiles, ts, c);
}

void TutorialSceneDirector::ResetMovableTiles() {
  ClearTiles(tiles);
}

// --- Demonstrations ----------------------------------------------------------------------

void TutorialSceneDirector::PickAndPut(int x, int y, int toX, int toY, int xyAction, int xvalue,
                                       int yvalue, bool mark) {
  UnitController* u = UnitAt(x, y);
  Object* tile = tiles[toX][toY].get();
  if (!u || !tile) return;
  u->SelectUnit(true);
  if (mark) MarkMovableTiles(getMovableTiles(*u), OWN_RANGE);
  u->PutUnit(*tile, xyAction, xvalue, yvalue);
}

void TutorialSceneDirector::PickAndHop(int x, int y, float liftShare) {
  if (UnitController* u = UnitAt(x, y)) u->liftShare = liftShare;
  PickAndPut(x, y, x, y, 0, 1, 1, false);
  if (UnitController* u = UnitAt(x, y)) u->liftShare = UnitController::LIFT_SHARE;
}

void TutorialSceneDirector::PickAndRoll(int x, int y) {
  if (UnitController* u = UnitAt(x, y)) {
    u->SelectUnit(true);
    u->RollUnit();
  }
}

void TutorialSceneDirector::Shrink(int x, int y) {
  UnitController* u = UnitAt(x, y);
  if (!u) return;
  const ObjectRef die = u->ref();
  Tweens().Scale(die, 0.0f, SHRINK_TIME).SetLink(die).OnComplete([die] {
    if (Object* o = die.get()) o->SetActive(false);
  });
}

void TutorialSceneDirector::RunDemonstration(int page) {
  switch (page) {
    case 1:
      // The placing roll: the middle dice to 1, the others to 2..5.
      for (const ObjectRef& die : allUnits)
        if (auto* u = die ? die->GetComponent<UnitController>() : nullptr) u->RollUnitValueOne(u->GetUnitValue() == 1);
      waitTimer = 3;
      break;
    case 2:
      for (const ObjectRef& die : allUnits)
        if (auto* u = die ? die->GetComponent<UnitController>() : nullptr)
          PickAndHop(u->Pos.x, u->Pos.y, SIDE_BY_SIDE_LIFT_SHARE);
      waitTimer = 2;
      break;
    case 3:
      PickAndPut(3, 0, 3, 3, 0, 0, 3, true);
      PickAndRoll(1, 0);
      waitTimer = 3;
      break;
    case 4:
      PickAndHop(3, 0);
      if (UnitController* u = UnitAt(3, 0)) MarkMovableTiles(getMovableTiles(*u), OWN_RANGE);
      waitTimer = 2;
      break;
    case 5:
      if (UnitController* u = UnitAt(1, 4)) {
        MarkMovableTiles(getMovableTiles(*u), ENEMY_RANGE);
        u->SelectEnemyUnit();
      }
      waitTimer = 2;
      break;
    case 6:
      PickAndPut(3, 0, 3, 3, 0, 0, 3, true);
      waitTimer = 2;
      break;
    case 7:
      // Two steps along y, then three along x: one turn of 90 degrees.
      PickAndPut(0, 0, 3, 2, 2, 3, 2, true);
      waitTimer = 2;
      break;
    case 8:
      // Blocked: the die only lifts and drops back, with no range to show.
      PickAndHop(0, 0);
      waitTimer = 2;
      break;
    case 9:
    case 12:
      PickAndPut(1, 0, 1, 4, 0, 0, 4, true);
      Shrink(1, 4);
      waitTimer = 2;
      break;
    case 10:
      PickAndRoll(3, 0);
      waitTimer = 2;
      break;
    case 11:
      PickAndPut(3, 0, 3, 3, 0, 0, 3, true);
      Shrink(2, 4);
      waitTimer = 2;
      break;
    case 13:
      for (int x = 1; x <= 3; ++x) PickAndHop(x, 0, SIDE_BY_SIDE_LIFT_SHARE);
      waitTimer = 2;
      break;
    default:
      break;  // page 0 shows the board only
  }
}

TutorialSceneDirector* FindTutorialSceneDirector(const Scene& scene) {
  Object* o = scene.Find("TutorialSceneDirector");
  return o ? o->GetComponent<TutorialSceneDirector>() : nullptr;
}

}  // namespace pk
