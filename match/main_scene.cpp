#include "match/main_scene.hpp"

#include "match/game_scene_director.hpp"
#include "piece/board_layout.hpp"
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

// Canvas units: the width of the side columns in landscape, the result buttons' size.
constexpr float COLUMN = 820;
constexpr Vec2 RESULT_BUTTON{480, 150};
constexpr float RESULT_GAP = 40;

// The widgets the arrangement moves. Each text the director shifts for 2P sits in a slot of
// its own, so the arrangement moves the slot and the director's shift stays as it is.
struct MatchWidgets {
  ObjectRef playerSlot, resultButtons, resultGroup, gameSet, band;
};

void Arrange(const MatchWidgets& w, const ScreenShape& shape) {
  RectTransform& player = Rt(*w.playerSlot);
  RectTransform& buttons = Rt(*w.resultButtons);
  StackLayout& stack = *w.resultButtons->GetComponent<StackLayout>();
  if (!shape.landscape) {
    // Portrait: the turn text across the top, the result buttons in a row above the banner.
    player.Set({0.5f, 1}, {0, -210}, {1000, 130});
    buttons.Set({0.5f, 0}, {0, shape.bannerTop + 30 + RESULT_BUTTON.y / 2}, {2 * RESULT_BUTTON.x + RESULT_GAP, RESULT_BUTTON.y});
    stack.vertical = false;
  } else {
    // Landscape: the board takes the height; the turn text stands in the left column under
    // the title button, the result buttons in the right column, one over the other.
    player.Set({0, 1}, {COLUMN / 2 + 20, -260}, {COLUMN, 130});
    buttons.Set({1, 0.5f}, {-(COLUMN / 2 + 20), 0}, {RESULT_BUTTON.x, 2 * RESULT_BUTTON.y + RESULT_GAP});
    stack.vertical = true;
  }
}

// The result over the board's centre, wherever the board stands.
void FollowBoard(const MatchWidgets& w, const ScreenShape& shape, Rect board) {
  const Vec2 centre = board.Centre() * (1 / shape.scale);
  for (const ObjectRef& o : {w.resultGroup, w.gameSet, w.band}) {
    RectTransform& r = Rt(*o);
    r.anchorMin = r.anchorMax = {0, 0};
    r.anchoredPosition = centre;
  }
  Rt(*w.gameSet).anchoredPosition.y += 350;  // above the result, never over it
  Rt(*w.band).anchorMin.x = 0;
  Rt(*w.band).anchorMax.x = 1;  // the whole width of the window
  Rt(*w.band).anchoredPosition.x = 0;
  Rt(*w.band).sizeDelta.x = 0;
}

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
  kit::MakeVignette(s, canvas);

  // The whole window fades in with the first turn; its texts and buttons keep to the safe area.
  Object& group = kit::Layer(s, canvas, "interfaceGroup");
  group.AddComponent<CanvasGroup>();

  // A soft dark band across the window behind the result, so it reads over the dice.
  Object& resultBand = kit::MakeImage(s, group, "resultBand", Sprite::Band, {0, 0}, {}, {0, 620},
                                      {0.04f, 0.05f, 0.09f, 0});
  resultBand.GetComponent<Image>()->raycastTarget = false;

  Object& safe = kit::SafeLayer(s, group, "SafeArea");

  // Whose turn it is.
  Object& playerSlot = kit::Place(s, safe, "slotTextPlayer", {0.5f, 1}, {}, {1000, 130});
  Object& textPlayer = kit::MakeText(s, playerSlot, "textPlayer", "", {0.5f, 0.5f}, {}, {}, 84, IVORY);
  Rt(textPlayer).Fill();

  // The result over the board's centre and the level line under it (placed with the board).
  Object& resultGroup = kit::Place(s, group, "resultGroup", {0, 0}, {}, {1080, 600});
  Object& textInfo = kit::MakeText(s, resultGroup, "textInfo", "", {0.5f, 0.5f}, {0, 90}, {1040, 240}, 190, GOLD);
  Object& textUnlock = kit::MakeText(s, resultGroup, "textUnlock", "", {0.5f, 0.5f}, {0, -90}, {1040, 120}, 76, IVORY);

  // The result buttons, one or two, centred as a group.
  Object& resultButtons = kit::Place(s, safe, "resultButtons", {0.5f, 0}, {}, {});
  resultButtons.AddComponent<StackLayout>().spacing = RESULT_GAP;
  Object& retry = MakeButton(s, resultButtons, "buttonRetry", "RETRY", {0.5f, 0.5f}, {}, RESULT_BUTTON, 64, TEAL);
  Object& next = MakeButton(s, resultButtons, "buttonNextLevel", "NEXT LEVEL", {0.5f, 0.5f}, {}, RESULT_BUTTON, 60, TEAL);
  Object& shift = MakeButton(s, resultButtons, "buttonShiftTurn", "SHIFT TURN", {0.5f, 0.5f}, {}, RESULT_BUTTON, 60, TEAL);

  Object& title = MakeButton(s, safe, "buttonTitle", "TITLE", {0, 1}, {150, -85}, {250, 110}, 48, SLATE);

  // The game-set flash over the whole window and its text above the result, letting clicks
  // through.
  Object& imageGameset = kit::Layer(s, group, "imageGameset");
  auto& gi = imageGameset.AddComponent<Image>();
  gi.colour = {0, 0, 0, 0};
  gi.raycastTarget = false;
  Object& textGameSet = kit::MakeText(s, group, "textGameSet", "", {0, 0}, {}, {1060, 190}, 150, {0, 0, 0, 0});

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

  // --- Layout -------------------------------------------------------------------------------
  // After the director, so the camera it turns for black is placed turned from the start.
  auto& layout = s.Create("Layout").AddComponent<BoardLayout>();
  layout.canvas = canvas;
  layout.camera = board.camera;
  layout.keepClear = {{title}, {playerSlot, GameSceneDirector::TEXT_PLAYER_2P_SHIFT}, {resultButtons}};
  const MatchWidgets widgets{playerSlot, resultButtons, resultGroup, textGameSet, resultBand};
  layout.arrange = [widgets](const ScreenShape& shape) { Arrange(widgets, shape); };
  layout.follow = [widgets](const ScreenShape& shape, Rect onScreen) { FollowBoard(widgets, shape, onScreen); };
}

GameSceneDirector* FindGameSceneDirector(const Scene& scene) {
  Object* o = scene.Find("GameSceneDirector");
  return o ? o->GetComponent<GameSceneDirector>() : nullptr;
}

}  // namespace pk
