#include "tutorial/tutorial_scene.hpp"

#include <algorithm>
#include <iterator>

#include "piece/board_layout.hpp"
#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::Rt;

// The dice pop in to the scale the tutorial gives them; their mesh keeps the match's size.
constexpr BoardView TUTORIAL_VIEW{.dieScale = TutorialSceneDirector::DICE_SCALE};

// Canvas units: the arrows' size and the back button's.
constexpr float ARROW = 140;
constexpr Vec2 BACK_BUTTON{260, 140};

// Where the arrows and the tap hint stand in landscape.
enum class Row {
  AlongTheBottom,     // as in portrait: the arrows in the window's lower corners, the hint between
  HintOverArrows,     // at the column's foot, the hint over the arrows
  HintBetweenArrows,  // at the column's foot, the hint between the arrows
};

// The texts' columns in landscape: narrow and tall for a square, middling for a 4:3 window,
// wide for 16:9 and wider. Each holds the longest page of either language at its size; the
// layout tries every one whose texts fit the canvas's height and keeps the one that leaves the
// board the most room.
struct Column {
  float width, titleHeight, descriptionHeight;
  Row row;
};
constexpr Column COLUMNS[] = {{370, 330, 980, Row::AlongTheBottom},
                              {420, 220, 900, Row::AlongTheBottom},
                              {520, 240, 760, Row::AlongTheBottom},
                              {640, 180, 600, Row::HintOverArrows},
                              {800, 150, 440, Row::HintBetweenArrows}};
constexpr float HINT_HEIGHT = 110;

// In portrait on a canvas wider than a phone's (a tablet, a square) the title stands beside the
// back button and the description spreads wide, taking fewer lines.
constexpr float WIDE_PORTRAIT = 1400;

// The portrait arrangements of a phone: the title under the back button, or beside it on up to
// two lines, which leaves the board its width on a phone shorter than 9:19.5.
enum PortraitVariant { TitleUnderBack, TitleBesideBack, PORTRAIT_VARIANTS };
constexpr float TITLE_BESIDE_HEIGHT = 150;

struct TutorialWidgets {
  ObjectRef title, description, left, right, tap;
};

// The arrows in the window's lower corners and the tap hint between them, `row` above the
// bottom edge.
void ArrowsAlongTheBottom(const TutorialWidgets& w, float row) {
  Rt(*w.left).Set({0, 0}, {150, row}, {ARROW, ARROW});
  Rt(*w.right).Set({1, 0}, {-150, row}, {ARROW, ARROW});
  Rt(*w.tap).Set({0.5f, 0}, {0, row}, {600, HINT_HEIGHT});
}

// In portrait the boxes hold the longest page of either language at its size: two lines of
// title and five of description on a phone.
void Arrange(const TutorialWidgets& w, const ScreenShape& shape) {
  // The arrows and the tap hint in a row just above the banner strip, clear of its edge while
  // the arrows breathe.
  const float row = shape.bannerTop + 20 + ARROW / 2;
  const float top = -(BACK_BUTTON.y + 40);  // under the back button in the corner
  const Vec2 canvas{shape.safe.width / shape.scale, shape.safe.height / shape.scale};
  if (!shape.landscape) {
    // Portrait: the page's title and description across the top, the row along the bottom.
    if (canvas.x >= WIDE_PORTRAIT) {
      const float width = std::min(canvas.x - 100, 1800.0f);
      Rt(*w.title).Set({0.5f, 1}, {0, -80}, {1060, 120});
      Rt(*w.description).Set({0.5f, 1}, {0, -150 - 170}, {width, 340});
    } else if (shape.variant == TitleBesideBack) {
      const float left = 30 + BACK_BUTTON.x + 20, width = canvas.x - left - 30;
      Rt(*w.title).Set({0, 1}, {left + width / 2, -(20 + TITLE_BESIDE_HEIGHT / 2)},
                       {width, TITLE_BESIDE_HEIGHT});
      Rt(*w.description).Set({0.5f, 1}, {0, -(20 + TITLE_BESIDE_HEIGHT + 10) - 170}, {1030, 340});
    } else {
      Rt(*w.title).Set({0.5f, 1}, {0, top - 75}, {1060, 150});
      Rt(*w.description).Set({0.5f, 1}, {0, top - 170 - 170}, {1030, 340});
    }
    ArrowsAlongTheBottom(w, row);
    return;
  }
  // Landscape: the board takes the height; the page's title and description stand in the
  // left column, the one this variant names where its texts fit the canvas's height, else the
  // shortest.
  const Column& option = COLUMNS[std::clamp<int>(shape.variant, 0, std::size(COLUMNS) - 1)];
  const float texts = -top + option.titleHeight + 15 + option.descriptionHeight + 10;
  const float foot =
      option.row == Row::HintOverArrows ? HINT_HEIGHT + row + ARROW / 2 : row + ARROW / 2;
  const Column& c = canvas.y >= texts + foot ? option : COLUMNS[std::size(COLUMNS) - 1];
  const float x = c.width / 2 + 20;
  Rt(*w.title).Set({0, 1}, {x, top - c.titleHeight / 2}, {c.width, c.titleHeight});
  Rt(*w.description)
      .Set({0, 1}, {x, top - c.titleHeight - 15 - c.descriptionHeight / 2},
           {c.width, c.descriptionHeight});
  if (c.row == Row::AlongTheBottom) {
    ArrowsAlongTheBottom(w, row);
    return;
  }
  Rt(*w.left).Set({0, 0}, {x - c.width / 2 + ARROW / 2 + 10, row}, {ARROW, ARROW});
  Rt(*w.right).Set({0, 0}, {x + c.width / 2 - ARROW / 2 - 10, row}, {ARROW, ARROW});
  if (c.row == Row::HintOverArrows) {
    Rt(*w.tap).Set({0, 0}, {x, row + ARROW / 2 + HINT_HEIGHT / 2}, {c.width, HINT_HEIGHT});
  } else {
    Rt(*w.tap).Set({0, 0}, {x, row}, {c.width - 2 * ARROW - 60, HINT_HEIGHT});
  }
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

  Object& back = kit::MakeButton(s, group, "buttonTutorialBack", "BACK", {0, 1},
                                 {BACK_BUTTON.x / 2 + 30, -(BACK_BUTTON.y / 2 + 20)}, BACK_BUTTON,
                                 52, kit::SLATE);

  // Japanese sizes; the director sets the English ones.
  Object& title =
      kit::MakeText(s, group, "textDiscriptionTitle", "", {0.5f, 1}, {}, {}, 72, kit::GOLD);
  Object& description =
      kit::MakeText(s, group, "textDiscription", "", {0.5f, 1}, {}, {}, 56, kit::IVORY);
  auto& dt = *description.GetComponent<Text>();
  dt.alignment = TextAlign::UpperCenter;
  dt.lineSpacing = 1.15f;

  Object& left = kit::MakeArrow(s, group, "buttonTutorialL", false, {0, 0}, {}, ARROW);
  Object& right = kit::MakeArrow(s, group, "buttonTutorialR", true, {1, 0}, {}, ARROW);
  Object& tap = kit::MakeText(s, group, "textTap", TutorialSceneDirector::TAP_TO_NEXT, {0.5f, 0},
                              {}, {}, 56, kit::IVORY);

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("TutorialSceneDirector")
                .AddComponent<TutorialSceneDirector>(MatchOptions::Of(s.app()));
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
  layout.portraitVariants = PORTRAIT_VARIANTS;
  layout.landscapeVariants = static_cast<int>(std::size(COLUMNS));
  const TutorialWidgets widgets{title, description, left, right, tap};
  layout.arrange = [widgets](const ScreenShape& shape) { Arrange(widgets, shape); };
}

}  // namespace pk
