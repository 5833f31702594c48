#include "match/main_scene.hpp"

#include <algorithm>

#include "match/game_scene_director.hpp"
#include "match/other_sides.hpp"
#include "piece/board_layout.hpp"
#include "piece/board_stage.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/match_options.hpp"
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

// Canvas units: the result buttons' size and the gap between them, the title button's size.
constexpr Vec2 RESULT_BUTTON{480, 150};
constexpr float RESULT_GAP = 40;
constexpr Vec2 TITLE_BUTTON{260, 140};
// The turn text beside the title button in portrait ("[Lv.9] TURN:30" at TURN_FONT_SIZE on a
// 1080-wide canvas), and the left column it stands in, on two lines, in landscape.
constexpr float TURN_TEXT_WIDTH = 760;
// Online: the quiet line under the turn text, room for two lines of it.
constexpr float LINK_FONT_SIZE = 48;
constexpr float LINK_LINES_HEIGHT = 2.5f * LINK_FONT_SIZE;
constexpr float COLUMN = 440;

// The result block over the board's centre, from top to bottom: the game-set text (over the
// flash, outside the band), the result, its level line and the result buttons, all on the dark
// band. The result text moves TEXT_INFO_2P_SHIFT down for 2P and still clears the buttons.
constexpr float GAMESET_Y = 305;
constexpr float INFO_Y = 90;
constexpr float UNLOCK_Y = -90;
constexpr float BUTTONS_Y = -330;
constexpr float BAND_Y = -115;
constexpr float BAND_HEIGHT = 760;
constexpr float BLOCK_TOP = GAMESET_Y + 95, BLOCK_BOTTOM = BUTTONS_Y - RESULT_BUTTON.y / 2;

// The widgets the arrangement moves. The turn text the director shifts for 2P sits in a slot
// of its own, so the arrangement moves the slot and the director's shift stays as it is.
struct MatchWidgets {
  ObjectRef playerSlot, resultGroup, band;
};

void Arrange(const MatchWidgets& w, const ScreenShape& shape) {
  RectTransform& player = Rt(*w.playerSlot);
  if (!shape.landscape) {
    // Portrait: one bar along the top, the title button in its corner and the turn text
    // beside it.
    player.Set({1, 1}, {-(TURN_TEXT_WIDTH / 2 + 20), -(TITLE_BUTTON.y / 2 + 20)},
               {TURN_TEXT_WIDTH, 130});
    return;
  }
  // Landscape: the board takes the height; the turn text stands in a narrow left column under
  // the title button, on two lines.
  player.Set({0, 1}, {COLUMN / 2 + 20, -(TITLE_BUTTON.y + 40 + 115)}, {COLUMN, 230});
}

// The result block over the board's centre, wherever the board stands, inside the window and
// above the banner.
void FollowBoard(const MatchWidgets& w, const ScreenShape& shape, Rect board) {
  Vec2 centre = board.Centre() * (1 / shape.scale);
  const float top = (shape.safe.y + shape.safe.height) / shape.scale;
  const float bottom = std::max(shape.safe.y / shape.scale, shape.bannerTop);
  centre.y =
      std::clamp(centre.y, bottom - BLOCK_BOTTOM, std::max(bottom - BLOCK_BOTTOM, top - BLOCK_TOP));
  RectTransform& group = Rt(*w.resultGroup);
  group.Set({0, 0}, centre, group.sizeDelta);
  RectTransform& band = Rt(*w.band);
  band.anchorMin = {0, 0};
  band.anchorMax = {1, 0};  // the whole width of the window
  band.anchoredPosition = {0, centre.y + BAND_Y};
  band.sizeDelta = {0, BAND_HEIGHT};
}

}  // namespace

void BuildMainScene(Scene& s) {
  // A friend's match when the session holds an online room; the scene owns it from here on.
  MatchOptions& options = MatchOptions::Of(s.app());
  std::unique_ptr<OtherSide> side = MakeOtherSide(s.app(), options);
  const OtherSideKind kind = side->kind();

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

  // The game-set flash over the whole window, under the result so the result reads through
  // it; it lets clicks through.
  Object& imageGameset = kit::Layer(s, group, "imageGameset");
  auto& gi = imageGameset.AddComponent<Image>();
  gi.colour = {0, 0, 0, 0};
  gi.raycastTarget = false;

  // A soft dark band across the window behind the result, so it reads over the dice and the
  // flash.
  Object& resultBand = kit::MakeImage(s, group, "resultBand", Sprite::Band, {0, 0}, {},
                                      {0, BAND_HEIGHT}, {0.04f, 0.05f, 0.09f, 0});
  resultBand.GetComponent<Image>()->raycastTarget = false;

  Object& safe = kit::SafeLayer(s, group, "SafeArea");

  // Whose turn it is.
  Object& playerSlot = kit::Place(s, safe, "slotTextPlayer", {0.5f, 1}, {}, {1000, 130});
  Object& textPlayer =
      kit::MakeText(s, playerSlot, "textPlayer", "", {0.5f, 0.5f}, {}, {},
                    kind == OtherSideKind::Friend ? FRIEND_TURN_FONT_SIZE : TURN_FONT_SIZE, IVORY);
  Rt(textPlayer).Fill();

  // Online: a quiet line under the turn text, for the friend away or the link down.
  Object* textLink = nullptr;
  if (kind == OtherSideKind::Friend) {
    // As wide as the turn text's slot, on two lines where that is narrow (landscape).
    textLink =
        &kit::MakeText(s, playerSlot, "textLink", "", {0.5f, 0}, {}, {}, LINK_FONT_SIZE, IVORY);
    RectTransform& line = Rt(*textLink);
    line.anchorMin = {0, 0};
    line.anchorMax = {1, 0};
    line.anchoredPosition = {0, -LINK_LINES_HEIGHT / 2};
    line.sizeDelta = {0, LINK_LINES_HEIGHT};
    textLink->GetComponent<Text>()->alignment = TextAlign::UpperCenter;
  }

  Object& title =
      MakeButton(s, safe, "buttonTitle", "TITLE", {0, 1},
                 {TITLE_BUTTON.x / 2 + 30, -(TITLE_BUTTON.y / 2 + 20)}, TITLE_BUTTON, 52, SLATE);

  // The result block over the board's centre (placed with the board).
  Object& resultGroup =
      kit::Place(s, group, "resultGroup", {0, 0}, {}, {1080, BLOCK_TOP - BLOCK_BOTTOM});
  Object& textGameSet = kit::MakeText(s, resultGroup, "textGameSet", "", {0.5f, 0.5f},
                                      {0, GAMESET_Y}, {1060, 190}, 150, {0, 0, 0, 0});
  Object& textInfo = kit::MakeText(s, resultGroup, "textInfo", "", {0.5f, 0.5f}, {0, INFO_Y},
                                   {1040, 240}, 190, GOLD);
  Object& textUnlock = kit::MakeText(s, resultGroup, "textUnlock", "", {0.5f, 0.5f}, {0, UNLOCK_Y},
                                     {1040, 120}, 76, IVORY);

  // The result buttons, one or two, centred as a group under the result.
  Object& resultButtons = kit::Place(s, resultGroup, "resultButtons", {0.5f, 0.5f}, {0, BUTTONS_Y},
                                     {2 * RESULT_BUTTON.x + RESULT_GAP, RESULT_BUTTON.y});
  resultButtons.AddComponent<StackLayout>().spacing = RESULT_GAP;
  Object& retry = MakeButton(s, resultButtons, "buttonRetry", "RETRY", {0.5f, 0.5f}, {},
                             RESULT_BUTTON, 64, TEAL);
  Object& next = MakeButton(s, resultButtons, "buttonNextLevel", "NEXT LEVEL", {0.5f, 0.5f}, {},
                            RESULT_BUTTON, 60, TEAL);
  Object& shift = MakeButton(s, resultButtons, "buttonShiftTurn", "SHIFT TURN", {0.5f, 0.5f}, {},
                             RESULT_BUTTON, 60, TEAL);

  // Dialogs go here, over the whole interface.
  Object& root = kit::Layer(s, canvas, "root");

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("GameSceneDirector").AddComponent<GameSceneDirector>(options, std::move(side));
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
  if (textLink) d.textLink = *textLink;

  // --- Layout -------------------------------------------------------------------------------
  // After the director, so the camera it turns for black is placed turned from the start.
  auto& layout = s.Create("Layout").AddComponent<BoardLayout>();
  layout.canvas = canvas;
  layout.camera = board.camera;
  // Two players on this screen: the turn text moves down for 2P.
  const float shift2P =
      kind == OtherSideKind::SameScreen ? GameSceneDirector::TEXT_PLAYER_2P_SHIFT : 0;
  layout.keepClear = {{title}, {playerSlot, shift2P}};
  if (textLink) layout.keepClear.push_back({*textLink});
  // The texts stand on one side in landscape: the board keeps as clear of the other, so it
  // stands in the middle of the window.
  layout.balanced = true;
  const MatchWidgets widgets{playerSlot, resultGroup, resultBand};
  layout.arrange = [widgets](const ScreenShape& shape) { Arrange(widgets, shape); };
  layout.follow = [widgets](const ScreenShape& shape, Rect onScreen) {
    FollowBoard(widgets, shape, onScreen);
  };
}

GameSceneDirector* FindGameSceneDirector(const Scene& scene) {
  Object* o = scene.Find("GameSceneDirector");
  return o ? o->GetComponent<GameSceneDirector>() : nullptr;
}

}  // namespace pk
