/*
 * Drives the tutorial screen: it turns pages on taps and plays each page's demonstration in a
 * loop. Update calls Discription on each frame, which writes the texts and then steps through one
 * cycle. waitTimer holds the result of the last demonstration, PopIn restarts the dice,
 * SetUnitsDefault keeps them in the page's layout while animationWaitTimer runs down, and
 * RunDemonstration then plays the steps and sets waitTimer again. The click handlers cut into this
 * cycle by resetting both timers and pageFlg. Start must build the board and read the layouts
 * before the first Update uses them.
 */
#include "tutorial/tutorial_scene_director.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "piece/unit_controller.hpp"
#include "platform/app.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::Connect;
using kit::SetArrow;

// Pages count from 0, so with fourteen pages this is 13.
constexpr int LAST_PAGE = TutorialSceneDirector::tutorialPageMax - 1;

}  // namespace

// --- Start-up and frame ------------------------------------------------------------------

void TutorialSceneDirector::Start() {
  // The text tables are picked once here, while Discription looks at the language flag on each
  // frame for the font sizes.
  if (options.JapaneseFlg) {
    tutorialTitleAry = &tutorialTitleAry_Ja;
    tutorialDiscriptionAry = &tutorialDiscriptionAry_Ja;
  } else {
    tutorialTitleAry = &tutorialTitleAry_En;
    tutorialDiscriptionAry = &tutorialDiscriptionAry_En;
  }

  for (const ObjectRef& arrow : {buttonTutorialL, buttonTutorialR}) kit::Breathe(arrow);

  Connect(buttonTutorialL, [this] { ClickTutorialL(); });
  Connect(buttonTutorialR, [this] { ClickTutorialR(); });
  // A tap on the panel does the same as the right arrow, so the last page can still be left after
  // that arrow is hidden.
  Connect(buttonPanel, [this] { ClickTutorialR(); });
  Connect(buttonTutorialBack, [this] { ClickTutorialBack(); });

  TutorialPanelInit();

  if (textTap)
    Tweens().Fade(textTap, 0, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetLink(ref());

  tiles = {};
  units = {};
  // A short wait before the first cycle; isWait also raises pageFlg meanwhile, so the dice pop in
  // when it ends.
  waitTimer = 0.1f;
  InitTilesAndUnits();

  for (int page = 0; page < tutorialPageMax; ++page) {
    // Layouts are parsed once, since SetUnitsDefault reads them on many frames. A faulty one is
    // logged with its page index and does not stop the scene.
    pageLayouts[page] = PlacesIn(tutorialPages[page].layout);
    if (!pageLayouts[page].error.empty())
      app().Log("tutorial page " + std::to_string(page) + " layout: " + pageLayouts[page].error);
  }
}

void TutorialSceneDirector::Update() {
  Discription();
  if (app().Input().backKeyDown) app().Quit();
}

// --- Pages -------------------------------------------------------------------------------

void TutorialSceneDirector::Discription() {
  Text* title = kit::TextOf(textDiscriptionTitle);
  Text* description = kit::TextOf(textDiscription);
  if (!options.JapaneseFlg) {
    if (title) title->fontSize = 60;
    if (description) description->fontSize = 50;
  }
  if (title) title->text = "[" + (*tutorialTitleAry)[tutorialPageCount] + "]";
  if (description) description->text = (*tutorialDiscriptionAry)[tutorialPageCount];

  // While a demonstration's result is being held, nothing below may run: SetUnitsDefault would put
  // the moving dice straight back.
  if (isWait()) return;

  // Dice that shrank away or were left out of a layout are woken first; SetUnitsDefault then hides
  // again those this page does not place.
  for (const ObjectRef& die : allUnits)
    if (die && !die->activeSelf()) die->SetActive(true);

  if (pageFlg) {
    PopIn();
    pageFlg = false;
  }
  // Repeated on each frame of the still phase, so dice and tile colours stay at the page's start
  // until the demonstration begins.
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
    // Growing from nothing takes POP_TIME, 0.25 s, well inside the one second that
    // animationWaitTimer gives before the steps run.
    die->transform.localScale = {0, 0, 0};
    Tweens().Scale(die, DICE_SCALE, POP_TIME).SetLink(die);
  }
}

bool TutorialSceneDirector::isWait() {
  // With 0.1 s left and frames of 0.04 s, three frames wait (0.06, 0.02, -0.02) and the fourth
  // goes on. Raising pageFlg here is what makes the next cycle pop its dice in.
  if (waitTimer > 0) {
    waitTimer -= app().DeltaTime();
    pageFlg = true;
    return true;
  }
  return false;
}

bool TutorialSceneDirector::isAnimationWait() {
  // The timer rearms itself on the frame it lets through. At 0.25 s a frame, four calls wait and
  // the fifth returns false with the timer back at 1 for the next cycle.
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
  // On the first page nothing is reset, so its running demonstration is not disturbed.
  if (tutorialPageCount == 0) return;
  --tutorialPageCount;
  waitTimer = 0;
  animationWaitTimer = 1;
  // Coming back from the last page, the hint must lose its "TAP TO TITLE" or "TAP TO GAME"
  // wording.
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
  // endFlg lets the last page be left once only; further taps would save and change scene again.
  if (endFlg) return;
  // Dropping the hold starts the new page on the next frame, and the full second keeps its
  // demonstration from running before the dice have popped in.
  waitTimer = 0;
  animationWaitTimer = 1;
  if (tutorialPageCount == LAST_PAGE) {
    endFlg = true;
    SoundManager::sm(app()).playEnd();
    app().Save().SaveBool("TutorialFlg", false);
    ChangeScene(app(), options.fromtitleFlg ? TITLE_SCENE : MAIN_SCENE);
    return;
  }
  ++tutorialPageCount;
  pageFlg = true;
  if (tutorialPageCount == LAST_PAGE) {
    kit::SetText(textTap, options.fromtitleFlg ? TAP_TO_TITLE : TAP_TO_GAME);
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
  // LayOutBoard fills tiles and units and calls back for each die, so allUnits grows in the order
  // the dice are made.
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
  const bool dots = options.diceTypeFlg;
  // The face style goes onto the templates before PlaceDie is given one, so the placed die follows
  // the option.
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
  // Cells off the board give null, as empty cells do, so callers need a single check. The cast
  // relies on units holding only dice that MakePlayer returned.
  if (x < 0 || x >= TILE_X || y < 0 || y >= TILE_Y) return nullptr;
  return static_cast<UnitController*>(units[x][y]);
}

void TutorialSceneDirector::SetUnitsDefault(int num) {
  const DiePlaces& layout = pageLayouts[num];
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      UnitController* u = UnitAt(x, y);
      if (!u) continue;
      Object& o = u->object();
      u->SelectUnit(true);
      // A die is looked up by the cell it started on, and the layout says where it stands on this
      // page. One with no place goes to its own cell and is hidden.
      const std::optional<GridPos> at = layout.at[x][y];
      o.SetPosition(CellPosition(at.value_or(GridPos{x, y})));
      if (!at) o.SetActive(false);
      o.transform.localEuler = COLUMN_ANGLES[x];
      u->SelectUnit(false);
    }
}

void TutorialSceneDirector::MarkMovableTiles(const TileList& ts, Colour c) {
  PaintTiles(tiles, ts, c);
}

void TutorialSceneDirector::ResetMovableTiles() { ClearTiles(tiles); }

// --- Demonstrations ----------------------------------------------------------------------

void TutorialSceneDirector::RunDemonstration(int page) {
  const TutorialPage& p = tutorialPages[page];
  // Steps start together in this one frame; none waits for an earlier one to finish.
  for (const DemoStep& step : p.demonstration) RunStep(step);
  if (p.wait > 0) waitTimer = p.wait;  // a page without a demonstration just stands
}

void TutorialSceneDirector::RunStep(const DemoStep& step) {
  UnitController* u = UnitAt(step.die.x, step.die.y);
  if (!u) return;
  switch (step.action) {
    case DemoStep::PlacingRoll:
      u->RollUnitValueOne(u->GetUnitValue() == 1);
      break;
    case DemoStep::Hop:
      if (Object* tile = tiles[step.die.x][step.die.y].get()) {
        // The smaller share must be set before the die is lifted, and is put back at the end so
        // that later lifts use the normal one.
        if (step.sideBySide) u->liftShare = SIDE_BY_SIDE_LIFT_SHARE;
        u->SelectUnit(true);
        u->PutUnit(*tile, 0, 1, 1);
        u->liftShare = UnitController::LIFT_SHARE;
      }
      break;
    case DemoStep::Move:
      if (Object* tile = tiles[step.to.x][step.to.y].get()) {
        u->SelectUnit(true);
        // The range comes from units, which moves on the screen do not alter. step.to has to be a
        // cell of the board, as it indexes tiles directly.
        MarkMovableTiles(getMovableTiles(*u), OWN_RANGE);
        // The last two arguments are the distances along x and y: from (0, 0) to (2, 1) they are 2
        // and 1.
        u->PutUnit(*tile, step.xyAction, std::abs(step.to.x - step.die.x),
                   std::abs(step.to.y - step.die.y));
      }
      break;
    case DemoStep::Roll:
      u->SelectUnit(true);
      u->RollUnit();
      break;
    case DemoStep::ShowRange:
      MarkMovableTiles(getMovableTiles(*u), OWN_RANGE);
      break;
    case DemoStep::Inspect:
      MarkMovableTiles(getMovableTiles(*u), ENEMY_RANGE);
      u->SelectEnemyUnit();
      break;
    case DemoStep::Shrink:
      Shrink(*u);
      break;
  }
}

void TutorialSceneDirector::Shrink(UnitController& die) {
  const ObjectRef shrinking = die.ref();
  // The callback holds a reference and not the die itself, and checks it, since it runs
  // SHRINK_TIME later.
  Tweens().Scale(shrinking, 0.0f, SHRINK_TIME).SetLink(shrinking).OnComplete([shrinking] {
    if (Object* o = shrinking.get()) o->SetActive(false);
  });
}

TutorialSceneDirector* FindTutorialSceneDirector(const Scene& scene) {
  // The lookup goes by object name, so the scene has to give the director's object exactly this
  // one.
  Object* o = scene.Find("TutorialSceneDirector");
  return o ? o->GetComponent<TutorialSceneDirector>() : nullptr;
}

}  // namespace pk
