#include "match/main_scene.hpp"

#include "match/game_scene_director.hpp"
#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::GOLD;
using kit::IVORY;
using kit::MakeButton;
using kit::Rt;
using kit::SLATE;
using kit::TEAL;

}  // namespace

void BuildMainScene(Scene& s) {
  // The sound service first, so that it starts before the director (and the match also runs
  // on its own, without the title in front of it).
  BuildSoundManager(s);

  const BoardStage board = BuildBoardStage(s);
  LastMoveMark lastMoveMark = LastMoveMark::Build(s);
  Object& dialog = CreateDialogTemplate(s);

  // --- Canvas -------------------------------------------------------------------------------
  Object& canvas = kit::MakeCanvas(s);

  // Over the canvas alone: the sides of the board darken as well as the top and bottom.
  Object& vignette = kit::Layer(s, canvas, "Vignette");
  auto& vi = vignette.AddComponent<Image>();
  vi.sprite = Sprite::Vignette;
  vi.colour = kit::VIGNETTE;
  vi.raycastTarget = false;

  Object& group = kit::SafeLayer(s, canvas, "interfaceGroup");
  group.AddComponent<CanvasGroup>();

  // Whose turn it is, across the top.
  Object& textPlayer = kit::MakeText(s, group, "textPlayer", "", {0.5f, 1}, {0, -210}, {1000, 130}, 84, IVORY);
  // The result over the board's centre, the level line under it, on a dark band that keeps
  // them readable over the dice (tall enough for the 2P position of the result too).
  Object& resultBand = s.CreateWidget("resultBand", group);
  Rt(resultBand).anchoredPosition = {0, -10};
  Rt(resultBand).sizeDelta = {1080, 470};
  auto& band = resultBand.AddComponent<Image>();
  band.colour = {0.04f, 0.05f, 0.09f, 0};
  band.raycastTarget = false;
  Object& textInfo = kit::MakeText(s, group, "textInfo", "", {0.5f, 0.5f}, {0, 90}, {1040, 240}, 190, GOLD);
  Object& textUnlock = kit::MakeText(s, group, "textUnlock", "", {0.5f, 0.5f}, {0, -90}, {1000, 120}, 76, IVORY);

  // The result buttons in a row below the board, above the banner strip.
  Object& retry = MakeButton(s, group, "buttonRetry", "RETRY", {0.5f, 0}, {-240, 330}, {440, 150}, 64, TEAL);
  Object& next = MakeButton(s, group, "buttonNextLevel", "NEXT LEVEL", {0.5f, 0}, {240, 330}, {440, 150}, 60, TEAL);
  Object& shift = MakeButton(s, group, "buttonShiftTurn", "SHIFT TURN", {0.5f, 0}, {240, 330}, {440, 150}, 60, TEAL);
  Object& title = MakeButton(s, group, "buttonTitle", "TITLE", {0, 1}, {150, -85}, {250, 110}, 48, SLATE);

  // The game-set banner over everything, letting clicks through.
  Object& imageGameset = kit::Layer(s, group, "imageGameset");
  auto& gi = imageGameset.AddComponent<Image>();
  gi.colour = {0, 0, 0, 0};
  gi.raycastTarget = false;
  Object& textGameSet = kit::MakeText(s, group, "textGameSet", "", {0.5f, 0.5f}, {0, 0}, {1080, 260}, 200, {0, 0, 0, 0});

  // Dialogs go here, over the whole interface.
  Object& root = kit::Layer(s, canvas, "root");

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("GameSceneDirector").AddComponent<GameSceneDirector>();
  d.mainCamera = board.camera;
  d.tilePrefab = board.tilePrefab;
  d.diceWhite = board.diceWhite;
  d.diceBlack = board.diceBlack;
  d.lastMoveMark = lastMoveMark;
  d.dialog = dialog;
  d.root = root;
  d.interfaceGroup = group;
  d.textPlayer = textPlayer;
  d.textInfo = textInfo;
  d.resultBand = resultBand;
  d.textUnlock = textUnlock;
  d.textGameSet = textGameSet;
  d.imageGameset = imageGameset;
  d.buttonTitle = title;
  d.buttonRetry = retry;
  d.buttonNextLevel = next;
  d.buttonShiftTurn = shift;
}

GameSceneDirector* FindGameSceneDirector(const Scene& scene) {
  Object* o = scene.Find("GameSceneDirector");
  return o ? o->GetComponent<GameSceneDirector>() : nullptr;
}

}  // namespace pk
