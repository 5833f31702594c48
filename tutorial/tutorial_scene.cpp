#include "tutorial/tutorial_scene.hpp"

#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

// The dice pop in to the scale the tutorial gives them; their mesh keeps the match's size.
constexpr BoardView TUTORIAL_VIEW{.dieScale = TutorialSceneDirector::DICE_SCALE};

}  // namespace

void BuildTutorialScene(Scene& s) {
  BuildSoundManager(s);

  const BoardStage board = BuildBoardStage(s, TUTORIAL_VIEW);

  // --- Canvas -------------------------------------------------------------------------------
  Object& canvas = kit::MakeCanvas(s);
  kit::MakeVignette(s, canvas);

  Object& group = kit::SafeLayer(s, canvas, "interfaceGroup");

  // The whole page is a button under the others: a tap anywhere turns the page.
  Object& panel = kit::Layer(s, group, "buttonPanel");
  auto& panelImage = panel.AddComponent<Image>();
  panelImage.colour = {0, 0, 0, 0};
  panel.AddComponent<Button>();

  Object& back = kit::MakeButton(s, group, "buttonTutorialBack", "BACK", {0, 1}, {145, -75}, {240, 100}, 46, kit::SLATE);

  // Japanese sizes; the director sets the English ones.
  Object& title = kit::MakeText(s, group, "textDiscriptionTitle", "", {0.5f, 1}, {0, -200}, {1050, 120}, 72, kit::GOLD);
  Object& description = kit::MakeText(s, group, "textDiscription", "", {0.5f, 1}, {0, -470}, {1030, 400}, 56, kit::IVORY);
  auto& dt = *description.GetComponent<Text>();
  dt.alignment = TextAlign::UpperCenter;
  dt.lineSpacing = 1.15f;

  // The lowest row stays clear of the banner strip the title leaves at the bottom.
  Object& left = kit::MakeArrow(s, group, "buttonTutorialL", false, {0, 0}, {140, 270}, 130);
  Object& right = kit::MakeArrow(s, group, "buttonTutorialR", true, {1, 0}, {-140, 270}, 130);
  Object& tap = kit::MakeText(s, group, "textTap", TutorialSceneDirector::TAP_TO_NEXT, {0.5f, 0}, {0, 270}, {620, 110}, 56, kit::IVORY);

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("TutorialSceneDirector").AddComponent<TutorialSceneDirector>();
  d.tilePrefab = board.tilePrefab;
  d.diceWhite = board.diceWhite;
  d.diceBlack = board.diceBlack;
  d.textDiscriptionTitle = title;
  d.textDiscription = description;
  d.textTap = tap;
  d.buttonTutorialL = left;
  d.buttonTutorialR = right;
  d.buttonPanel = panel;
  d.buttonTutorialBack = back;
}

}  // namespace pk
