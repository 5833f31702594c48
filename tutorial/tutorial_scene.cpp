#include "tutorial/tutorial_scene.hpp"

#include "piece/board_layout.hpp"
#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::Rt;

// The dice pop in to the scale the tutorial gives them; their mesh keeps the match's size.
constexpr BoardView TUTORIAL_VIEW{.dieScale = TutorialSceneDirector::DICE_SCALE};

// Canvas units: the side columns in landscape, the arrows' size and how far apart they stand
// around the tap hint.
constexpr float COLUMN = 820;
constexpr float ARROW = 130;
constexpr float ARROW_SPREAD = 300;

struct TutorialWidgets {
  ObjectRef title, description, left, right, tap;
};

void Arrange(const TutorialWidgets& w, const ScreenShape& shape) {
  // The arrows and the tap hint in a row just above the banner strip, clear of its edge
  // while the arrows breathe.
  const float row = shape.bannerTop + 40 + ARROW / 2;
  if (!shape.landscape) {
    // Portrait: the page's title and description across the top, the row along the bottom. The
  // longest English titles take two lines at the size the pages give them.
    Rt(*w.title).Set({0.5f, 1}, {0, -205}, {1060, 150});
    Rt(*w.description).Set({0.5f, 1}, {0, -480}, {1030, 380});
    Rt(*w.left).Set({0, 0}, {140, row}, {ARROW, ARROW});
    Rt(*w.right).Set({1, 0}, {-140, row}, {ARROW, ARROW});
    Rt(*w.tap).Set({0.5f, 0}, {0, row}, {620, 110});
    return;
  }
  // Landscape: the board takes the height; the page's texts stand in the left column, the
  // row at the foot of the right one.
  const float left = COLUMN / 2 + 20, right = -(COLUMN / 2 + 20);
  Rt(*w.title).Set({0, 1}, {left, -210}, {COLUMN, 150});
  Rt(*w.description).Set({0, 1}, {left, -300 - 450}, {COLUMN, 900});
  Rt(*w.left).Set({1, 0}, {right - ARROW_SPREAD, row}, {ARROW, ARROW});
  Rt(*w.right).Set({1, 0}, {right + ARROW_SPREAD, row}, {ARROW, ARROW});
  Rt(*w.tap).Set({1, 0}, {right, row}, {2 * ARROW_SPREAD - ARROW - 20, 110});
}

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
  Object& title = kit::MakeText(s, group, "textDiscriptionTitle", "", {0.5f, 1}, {}, {}, 72, kit::GOLD);
  Object& description = kit::MakeText(s, group, "textDiscription", "", {0.5f, 1}, {}, {}, 56, kit::IVORY);
  auto& dt = *description.GetComponent<Text>();
  dt.alignment = TextAlign::UpperCenter;
  dt.lineSpacing = 1.15f;

  Object& left = kit::MakeArrow(s, group, "buttonTutorialL", false, {0, 0}, {}, ARROW);
  Object& right = kit::MakeArrow(s, group, "buttonTutorialR", true, {1, 0}, {}, ARROW);
  Object& tap = kit::MakeText(s, group, "textTap", TutorialSceneDirector::TAP_TO_NEXT, {0.5f, 0}, {}, {}, 56, kit::IVORY);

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

  // --- Layout -------------------------------------------------------------------------------
  auto& layout = s.Create("Layout").AddComponent<BoardLayout>();
  layout.canvas = canvas;
  layout.camera = board.camera;
  layout.keepClear = {{back}, {title}, {description}, {left}, {right}, {tap}};
  const TutorialWidgets widgets{title, description, left, right, tap};
  layout.arrange = [widgets](const ScreenShape& shape) { Arrange(widgets, shape); };
}

}  // namespace pk
