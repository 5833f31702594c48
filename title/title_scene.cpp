#include "title/title_scene.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/screen_layout.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"
#include "title/room_menu.hpp"
#include "wire/messages.hpp"

namespace pk {

namespace {

using kit::GOLD;
using kit::IVORY;
using kit::MUTED;
using kit::SLATE;
using kit::SLATE_DARK;
using kit::TEAL;

constexpr Vec2 CENTRE{0.5f, 0.5f};

// Canvas units. A canvas unit is the same share of the window's short side either way round,
// so these hold for a phone held upright and sideways alike: a button 140 tall and an arrow
// 140 wide stay at least 44 and 40 pixels (breathing down to 0.9) on a 360-wide phone.
constexpr float BUTTON_HEIGHT = 140;
constexpr float ARROW = 140;
constexpr Vec2 MENU_BUTTON{660, BUTTON_HEIGHT};
constexpr Vec2 START_BUTTON{660, 150};
constexpr Vec2 BACK_BUTTON{480, BUTTON_HEIGHT};
constexpr Vec2 CHOICE_BUTTON{430, BUTTON_HEIGHT};

// Where a widget stands in each arrangement, from the middle of the safe area. Portrait is one
// column; landscape two, `column` -1 (left) or +1 (right) and `landscape.x` within it, the
// whole set raised to stand in the middle of the room above the banner.
struct Spot {
  ObjectRef widget;
  Vec2 portrait;
  int column;
  Vec2 landscape;
};

// A level button's size and its spacing: the selected one grows to 1.2 and stays clear of its
// neighbours; sideways the five share a column.
struct LevelRow {
  float size, step;
};
constexpr LevelRow LEVELS_PORTRAIT{170, 210};
constexpr LevelRow LEVELS_LANDSCAPE{150, 185};

struct TitleWidgets {
  std::vector<Spot> spots;
  std::vector<ObjectRef> levelButtons;
  float levelsPortraitY = 0, levelsLandscapeY = 0;
};

void Arrange(const TitleWidgets& w, const ScreenShape& shape) {
  const float safeWidth = shape.safe.width / shape.scale;
  const float column = std::max(480.0f, safeWidth / 4);
  const float raise = shape.bannerTop / 2;
  for (const Spot& s : w.spots) {
    RectTransform& r = kit::Rt(*s.widget);
    r.anchorMin = r.anchorMax = CENTRE;
    r.anchoredPosition =
        shape.landscape
            ? Vec2{static_cast<float>(s.column) * column + s.landscape.x, s.landscape.y + raise}
            : s.portrait;
  }
  const LevelRow row = shape.landscape ? LEVELS_LANDSCAPE : LEVELS_PORTRAIT;
  const float y = shape.landscape ? w.levelsLandscapeY + raise : w.levelsPortraitY;
  const float x0 = shape.landscape ? column : 0;
  const auto n = static_cast<float>(w.levelButtons.size());
  for (std::size_t i = 0; i < w.levelButtons.size(); ++i) {
    RectTransform& r = kit::Rt(*w.levelButtons[i]);
    r.anchoredPosition = {x0 + (static_cast<float>(i) - (n - 1) / 2) * row.step, y};
    r.sizeDelta = {row.size, row.size};
  }
}

Object& Header(Scene& s, Object& panel, const char* text) {
  return kit::MakeText(s, panel, "textHeader", text, CENTRE, {}, {900, 150}, 104, GOLD);
}

Object& Caption(Scene& s, Object& panel, const char* text) {
  return kit::MakeText(s, panel, "textCaption", text, CENTRE, {}, {880, 70}, 44, MUTED);
}

// A selector row: ◀ value ▶, the value text between the arrows, on one holder the
// arrangement moves.
struct Selector {
  Object* row;
  Object* left;
  Object* text;
  Object* right;
};

Selector MakeSelector(Scene& s, Object& parent, const char* leftName, const char* textName,
                      const char* rightName, const char* value, float halfWidth, float fontSize,
                      float valueWidth) {
  Selector sel;
  sel.row = &kit::Place(s, parent, "Selector", CENTRE, {}, {2 * halfWidth + ARROW, ARROW});
  sel.left = &kit::MakeArrow(s, *sel.row, leftName, false, CENTRE, {-halfWidth, 0}, ARROW);
  sel.text =
      &kit::MakeText(s, *sel.row, textName, value, CENTRE, {}, {valueWidth, 120}, fontSize, IVORY);
  sel.right = &kit::MakeArrow(s, *sel.row, rightName, true, CENTRE, {halfWidth, 0}, ARROW);
  return sel;
}

Selector MakeTurnSelector(Scene& s, Object& panel, const char* leftName, const char* textName,
                          const char* rightName, const char* value) {
  return MakeSelector(s, panel, leftName, textName, rightName, value, 300, 72, 440);
}

// A level button: its label, then the lock mark, then the cleared mark.
Object& MakeLevelButton(Scene& s, Object& parent, int i) {
  Object& b = kit::MakeImage(s, parent, "cpuLevel" + std::to_string(i), Sprite::RoundedRect, CENTRE,
                             {}, {LEVELS_PORTRAIT.size, LEVELS_PORTRAIT.size}, SLATE);
  b.AddComponent<Button>();
  Object& label = s.CreateWidget("Text", b);
  auto& lr = kit::Rt(label);
  lr.anchorMin = {0, 0.42f};
  lr.anchorMax = {1, 1};
  lr.sizeDelta = {0, 0};
  auto& lt = label.AddComponent<Text>();
  lt.text = "Lv." + std::to_string(i);
  lt.fontSize = 44;
  lt.colour = IVORY;
  Object& lock =
      kit::MakeImage(s, b, "Lock", Sprite::Padlock, {0.5f, 0.27f}, {0, 0}, {62, 62}, MUTED);
  lock.GetComponent<Image>()->raycastTarget = false;
  Object& cleared =
      kit::MakeImage(s, b, "Clear", Sprite::Star, {0.5f, 0.27f}, {0, 0}, {70, 70}, GOLD);
  cleared.GetComponent<Image>()->raycastTarget = false;
  cleared.SetActive(false);
  return b;
}

// A settings row of the configuration panel: its name on the left, ◀ value ▶ on the right, on
// a card the arrangement moves.
constexpr float SETTING_ROW_WIDTH = 920;
Selector MakeSettingRow(Scene& s, Object& panel, const char* label, const char* leftName,
                        const char* textName, const char* rightName, const char* value) {
  Object& card = kit::MakeImage(s, panel, "Row", Sprite::RoundedRect, CENTRE, {},
                                {SETTING_ROW_WIDTH, 160}, SLATE_DARK);
  card.GetComponent<Image>()->raycastTarget = false;
  Object& name =
      kit::MakeText(s, card, "textLabel", label, CENTRE, {-275, 0}, {310, 110}, 48, MUTED);
  name.GetComponent<Text>()->alignment = TextAlign::MiddleLeft;
  Object& left = kit::MakeArrow(s, card, leftName, false, CENTRE, {-40, 0}, ARROW);
  Object& text = kit::MakeText(s, card, textName, value, CENTRE, {170, 0}, {250, 120}, 52, IVORY);
  Object& right = kit::MakeArrow(s, card, rightName, true, CENTRE, {380, 0}, ARROW);
  return {&card, &left, &text, &right};
}

// A room code's six characters, each on a tile of its own, in two groups of three.
constexpr Vec2 CODE_TILE{125, 165};
constexpr float CODE_STEP = 145, CODE_GROUP_GAP = 40;
Object& MakeCodeSlots(Scene& s, Object& panel, const std::string& name,
                      std::array<ObjectRef, RoomMenu::CODE_LENGTH>& slots) {
  const float width =
      RoomMenu::CODE_LENGTH * CODE_STEP - (CODE_STEP - CODE_TILE.x) + CODE_GROUP_GAP;
  Object& row = kit::Place(s, panel, name, CENTRE, {}, {width, CODE_TILE.y});
  for (int i = 0; i < RoomMenu::CODE_LENGTH; ++i) {
    const float group = i < RoomMenu::CODE_LENGTH / 2 ? -CODE_GROUP_GAP / 2 : CODE_GROUP_GAP / 2;
    const float x =
        (static_cast<float>(i) - (RoomMenu::CODE_LENGTH - 1) / 2.0f) * CODE_STEP + group;
    Object& tile = kit::MakeImage(s, row, name + std::to_string(i), Sprite::RoundedRect, CENTRE,
                                  {x, 0}, CODE_TILE, SLATE_DARK);
    tile.GetComponent<Image>()->raycastTarget = false;
    kit::MakeText(s, tile, "Text", "", CENTRE, {}, CODE_TILE, 120, IVORY);
    slots[static_cast<std::size_t>(i)] = tile;
  }
  return row;
}

// A panel of the online screens: its header, a room code's tiles and a status line under them.
struct CodePanel {
  Object* panel;
  Object* header;
  Object* code;
  Object* status;
};
CodePanel MakeCodePanel(Scene& s, Object& menu, const char* name, const std::string& codeName,
                        std::array<ObjectRef, RoomMenu::CODE_LENGTH>& slots, const char* statusName,
                        Vec2 statusSize, float statusFont) {
  Object& panel = kit::Layer(s, menu, name);
  return {&panel, &Header(s, panel, ""), &MakeCodeSlots(s, panel, codeName, slots),
          &kit::MakeText(s, panel, statusName, "", CENTRE, {}, statusSize, statusFont, GOLD)};
}

// The keypad: the alphabet's 22 characters in its order, then delete and join, six a row.
constexpr float KEY = BUTTON_HEIGHT, KEY_STEP = 150;
constexpr int KEY_COLUMNS = 6;
Object& MakeKeypad(Scene& s, Object& panel, RoomMenu& room) {
  constexpr int count = RoomMenu::KEYS + 2;
  constexpr int rows = (count + KEY_COLUMNS - 1) / KEY_COLUMNS;
  Object& pad =
      kit::Place(s, panel, "Keypad", CENTRE, {},
                 {KEY_COLUMNS * KEY_STEP - (KEY_STEP - KEY), rows * KEY_STEP - (KEY_STEP - KEY)});
  const auto at = [](int i) {
    const float column = static_cast<float>(i % KEY_COLUMNS) - (KEY_COLUMNS - 1) / 2.0f;
    const float row = static_cast<float>(i / KEY_COLUMNS) - (rows - 1) / 2.0f;
    return Vec2{column * KEY_STEP, -row * KEY_STEP};
  };
  for (int i = 0; i < RoomMenu::KEYS; ++i) {
    const std::string c(1, wire::ROOM_CODE_ALPHABET[static_cast<std::size_t>(i)]);
    room.keys[static_cast<std::size_t>(i)] =
        kit::MakeButton(s, pad, "key" + c, c, CENTRE, at(i), {KEY, KEY}, 72, SLATE);
  }
  room.keyDelete =
      kit::MakeButton(s, pad, "keyDelete", "", CENTRE, at(RoomMenu::KEYS), {KEY, KEY}, 44, SLATE);
  room.keyJoin =
      kit::MakeButton(s, pad, "keyJoin", "", CENTRE, at(RoomMenu::KEYS + 1), {KEY, KEY}, 44);
  return pad;
}

}  // namespace

void BuildTitleScene(Scene& s) {
  // The sound service first: the director hands it the volume in its start-up.
  BuildSoundManager(s);

  // Nothing 3D on the title but the clear colour; the light shades the spinning die.
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 10, 0};
  cam.transform.localEuler = {90, 0, 0};
  cam.AddComponent<Camera>().background = kit::NAVY;
  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {35, -30, 0};
  light.AddComponent<Light>();

  Object& canvas = kit::MakeCanvas(s);
  kit::MakeVignette(s, canvas);

  Object& safe = kit::SafeLayer(s, canvas, "SafeArea");

  Object& menu = kit::Layer(s, safe, "Menu");
  menu.AddComponent<CanvasGroup>();

  auto& d =
      s.Create("TitleSceneDirector").AddComponent<TitleSceneDirector>(MatchOptions::Of(s.app()));
  d.menuLayer = menu;

  TitleWidgets w;
  auto spot = [&w](Object& o, Vec2 portrait, int column, Vec2 landscape) {
    w.spots.push_back({o, portrait, column, landscape});
  };

  // --- Title panel ------------------------------------------------------------------------
  // Upright: the name above the die above the buttons; sideways: the name over the die on the
  // left, the buttons on the right.
  Object& title = kit::Layer(s, menu, "panelTitle");
  d.panelTitle = title;
  Object& name =
      kit::MakeText(s, title, "textGameName", "PIPKINGS", CENTRE, {}, {900, 200}, 156, GOLD);
  spot(name, {0, 650}, -1, {0, 310});
  Object& subtitle = kit::MakeText(s, title, "textSubtitle", "DICE ON A 5x5 BOARD", CENTRE, {},
                                   {900, 70}, 44, MUTED);
  spot(subtitle, {0, 520}, -1, {0, 190});
  // The die is a mesh on the canvas: its scale is its size in canvas units (times the holder's).
  Object& holder = kit::Place(s, title, "DiceHolder", CENTRE, {}, {0, 0});
  holder.transform.localScale = {1.75f, 1.75f, 1.75f};
  spot(holder, {0, 270}, -1, {0, -140});
  Object& dice = kit::Place(s, holder, "animationDiceWhite", CENTRE, {0, 0}, {1, 1});
  dice.transform.localScale = {TitleSceneDirector::DICE_SCALE, TitleSceneDirector::DICE_SCALE,
                               TitleSceneDirector::DICE_SCALE};
  auto& dieMesh = dice.AddComponent<MeshRenderer>();
  dieMesh.mesh = MeshKind::Die;
  dieMesh.material = Material::DotDiceWhite;
  d.animationDiceWhite = dice;

  d.buttonPve = kit::MakeButton(s, title, "buttonPve", "VS CPU", CENTRE, {}, MENU_BUTTON);
  d.buttonPvp = kit::MakeButton(s, title, "buttonPvp", "VS PLAYER", CENTRE, {}, MENU_BUTTON);
  d.buttonTutorial =
      kit::MakeButton(s, title, "buttonTutorial", "TUTORIAL", CENTRE, {}, MENU_BUTTON);
  d.buttonConfig = kit::MakeButton(s, title, "buttonConfig", "CONFIG", CENTRE, {}, MENU_BUTTON);
  d.buttonExit =
      kit::MakeButton(s, title, "buttonExit", "EXIT", CENTRE, {}, MENU_BUTTON, 64, SLATE);
  const std::array<ObjectRef, 5> menuButtons{d.buttonPve, d.buttonPvp, d.buttonTutorial,
                                             d.buttonConfig, d.buttonExit};
  for (std::size_t i = 0; i < menuButtons.size(); ++i) {
    const float step = static_cast<float>(i);
    spot(*menuButtons[i], {0, -40 - 160 * step}, 1, {0, 330 - 165 * step});
  }

  // --- VS CPU panel -----------------------------------------------------------------------
  // Sideways: the side and BACK on the left, the level and START on the right.
  Object& vsc = kit::Layer(s, menu, "panelVSCPU");
  d.panelVSCPU = vsc;
  spot(Header(s, vsc, "VS CPU"), {0, 700}, -1, {0, 330});
  spot(Caption(s, vsc, "TURN"), {0, 540}, -1, {0, 175});
  Selector vscTurn =
      MakeTurnSelector(s, vsc, "buttonVSCTurnL", "textVSCTurn", "buttonVSCTurnR", "FIRST");
  spot(*vscTurn.row, {0, 440}, -1, {0, 80});
  d.buttonVSCTurnL = *vscTurn.left;
  d.textVSCTurn = *vscTurn.text;
  d.buttonVSCTurnR = *vscTurn.right;
  spot(Caption(s, vsc, "CPU LEVEL"), {0, 300}, 1, {0, 330});
  Selector vscLv = MakeTurnSelector(s, vsc, "buttonVSCLvL", "textVSCLv", "buttonVSCLvR", "Lv.0");
  spot(*vscLv.row, {0, 200}, 1, {0, 235});
  d.buttonVSCLvL = *vscLv.left;
  d.textVSCLv = *vscLv.text;
  d.buttonVSCLvR = *vscLv.right;
  for (int i = 0; i < TitleSceneDirector::LEVEL_BUTTONS; ++i) {
    d.cpuLevel[i] = MakeLevelButton(s, vsc, i);
    w.levelButtons.push_back(d.cpuLevel[i]);
  }
  w.levelsPortraitY = -20;
  w.levelsLandscapeY = 55;
  d.buttonVSCStart =
      kit::MakeButton(s, vsc, "buttonVSCStart", "START", CENTRE, {}, START_BUTTON, 72);
  spot(*d.buttonVSCStart, {0, -310}, 1, {0, -160});
  d.buttonVSCBack =
      kit::MakeButton(s, vsc, "buttonVSCBack", "BACK", CENTRE, {}, BACK_BUTTON, 60, SLATE);
  spot(*d.buttonVSCBack, {0, -490}, -1, {0, -160});

  // --- VS Player panel --------------------------------------------------------------------
  // Upright: the choice (this screen or online) under the header, the side, the hint, then the
  // buttons of the choice in one column; sideways: the buttons on the right.
  auto& room = s.Create("RoomMenu").AddComponent<RoomMenu>(d, d.options);
  Object& vsp = kit::Layer(s, menu, "panelVSPlayer");
  d.panelVSPlayer = vsp;
  spot(Header(s, vsp, "VS PLAYER"), {0, 700}, -1, {0, 330});
  Object& choice =
      kit::Place(s, vsp, "Choice", CENTRE, {}, {2 * CHOICE_BUTTON.x + 40, CHOICE_BUTTON.y});
  choice.AddComponent<StackLayout>().spacing = 40;
  room.buttonVSPThisScreen =
      kit::MakeButton(s, choice, "buttonVSPThisScreen", "", CENTRE, {}, CHOICE_BUTTON, 48);
  room.buttonVSPOnline =
      kit::MakeButton(s, choice, "buttonVSPOnline", "", CENTRE, {}, CHOICE_BUTTON, 48, SLATE);
  spot(choice, {0, 540}, -1, {0, 190});
  Object& vspCaption = Caption(s, vsp, TitleSceneDirector::VSP_CAPTION);
  room.textVSPCaption = vspCaption;
  spot(vspCaption, {0, 400}, -1, {0, 65});
  Selector vspTurn =
      MakeTurnSelector(s, vsp, "buttonVSPTurnL", "textVSPTurn", "buttonVSPTurnR", "FIRST");
  spot(*vspTurn.row, {0, 300}, -1, {0, -30});
  d.buttonVSPTurnL = *vspTurn.left;
  d.textVSPTurn = *vspTurn.text;
  d.buttonVSPTurnR = *vspTurn.right;
  Object& vspHint = kit::MakeText(s, vsp, "textHint", TitleSceneDirector::VSP_HINT, CENTRE, {},
                                  {880, 70}, 44, MUTED);
  room.textVSPHint = vspHint;
  spot(vspHint, {0, 160}, -1, {0, -170});
  // START on this screen; online, a room opened or joined. A hidden button takes no room.
  Object& vspButtons = kit::Place(s, vsp, "Buttons", CENTRE, {}, {START_BUTTON.x, 620});
  auto& column = vspButtons.AddComponent<StackLayout>();
  column.vertical = true;
  column.spacing = 40;
  d.buttonVSPStart =
      kit::MakeButton(s, vspButtons, "buttonVSPStart", "START", CENTRE, {}, START_BUTTON, 72);
  room.buttonVSPStart = d.buttonVSPStart;
  room.buttonOpenRoom =
      kit::MakeButton(s, vspButtons, "buttonOpenRoom", "", CENTRE, {}, START_BUTTON, 64);
  room.buttonJoinRoom =
      kit::MakeButton(s, vspButtons, "buttonJoinRoom", "", CENTRE, {}, START_BUTTON, 64);
  d.buttonVSPBack =
      kit::MakeButton(s, vspButtons, "buttonVSPBack", "BACK", CENTRE, {}, BACK_BUTTON, 60, SLATE);
  spot(vspButtons, {0, -230}, 1, {0, 0});

  // --- Room panel -------------------------------------------------------------------------
  // The code big with its link, the wait, CANCEL; sideways the code on the left.
  CodePanel roomPanel = MakeCodePanel(s, menu, "panelRoom", "roomCode", room.roomCode,
                                      "textRoomStatus", {900, 150}, 52);
  d.panelRoom = *roomPanel.panel;
  room.textRoomHeader = *roomPanel.header;
  room.textRoomStatus = *roomPanel.status;
  spot(*roomPanel.header, {0, 700}, -1, {0, 300});
  spot(*roomPanel.code, {0, 500}, -1, {0, 90});
  spot(*roomPanel.status, {0, 140}, 1, {0, 220});
  Object& roomLink =
      kit::MakeText(s, *roomPanel.panel, "textRoomLink", "", CENTRE, {}, {900, 130}, 40, IVORY);
  roomLink.GetComponent<Text>()->bold = false;
  room.textRoomLink = roomLink;
  spot(roomLink, {0, 320}, -1, {0, -110});
  Object& roomHint =
      kit::MakeText(s, *roomPanel.panel, "textRoomHint", "", CENTRE, {}, {900, 130}, 44, MUTED);
  room.textRoomHint = roomHint;
  spot(roomHint, {0, -10}, 1, {0, 60});
  room.buttonRoomCancel = kit::MakeButton(s, *roomPanel.panel, "buttonRoomCancel", "", CENTRE, {},
                                          BACK_BUTTON, 60, SLATE);
  spot(*room.buttonRoomCancel, {0, -260}, 1, {0, -160});

  // --- Keypad panel -----------------------------------------------------------------------
  // The code typed so far over the keys; sideways the code on the left, the keys on the right.
  CodePanel keypadPanel = MakeCodePanel(s, menu, "panelKeypad", "keypadCode", room.keypadCode,
                                        "textKeypadStatus", {900, 110}, 44);
  d.panelKeypad = *keypadPanel.panel;
  room.textKeypadHeader = *keypadPanel.header;
  room.textKeypadStatus = *keypadPanel.status;
  spot(*keypadPanel.header, {0, 720}, -1, {0, 300});
  spot(*keypadPanel.code, {0, 540}, -1, {0, 100});
  spot(*keypadPanel.status, {0, 400}, -1, {0, -70});
  Object& keypad = MakeKeypad(s, *keypadPanel.panel, room);
  spot(keypad, {0, -40}, 1, {0, 0});
  room.buttonKeypadBack = kit::MakeButton(s, *keypadPanel.panel, "buttonKeypadBack", "", CENTRE, {},
                                          BACK_BUTTON, 60, SLATE);
  spot(*room.buttonKeypadBack, {0, -470}, -1, {0, -240});

  // --- Configuration panel ----------------------------------------------------------------
  // Sideways: the settings on the left, the links and BACK on the right.
  Object& config = kit::Layer(s, menu, "panelConfig");
  d.panelConfig = config;
  spot(Header(s, config, "CONFIG"), {0, 700}, -1, {0, 345});
  Selector sound =
      MakeSettingRow(s, config, "SOUND", "buttonSoundL", "textSound", "buttonSoundR", "100");
  spot(*sound.row, {0, 450}, -1, {0, 170});
  d.buttonSoundL = *sound.left;
  d.textSound = *sound.text;
  d.buttonSoundR = *sound.right;
  Selector diceType = MakeSettingRow(s, config, "DICE", "buttonDiceTypeL", "textDiceType",
                                     "buttonDiceTypeR", "DOTS");
  spot(*diceType.row, {0, 270}, -1, {0, -5});
  d.buttonDiceTypeL = *diceType.left;
  d.textDiceType = *diceType.text;
  d.buttonDiceTypeR = *diceType.right;
  Selector moveLine = MakeSettingRow(s, config, "MOVE LINE", "buttonMoveLineL", "textMoveLine",
                                     "buttonMoveLineR", "ON");
  spot(*moveLine.row, {0, 90}, -1, {0, -180});
  d.buttonMoveLineL = *moveLine.left;
  d.textMoveLine = *moveLine.text;
  d.buttonMoveLineR = *moveLine.right;
  d.buttonSupport =
      kit::MakeButton(s, config, "buttonSupport", "SUPPORT", CENTRE, {}, MENU_BUTTON, 60, SLATE);
  spot(*d.buttonSupport, {0, -130}, 1, {0, 170});
  d.buttonPPolicy = kit::MakeButton(s, config, "buttonPPolicy", "PRIVACY POLICY", CENTRE, {},
                                    MENU_BUTTON, 56, SLATE);
  spot(*d.buttonPPolicy, {0, -300}, 1, {0, -5});
  d.buttonConfigBack =
      kit::MakeButton(s, config, "buttonConfigBack", "BACK", CENTRE, {}, BACK_BUTTON, 60, TEAL);
  spot(*d.buttonConfigBack, {0, -490}, 1, {0, -180});

  // --- Layout -------------------------------------------------------------------------------
  auto& layout = s.Create("Layout").AddComponent<ScreenLayout>();
  layout.canvas = canvas;
  // Sideways whenever the canvas turns: its height is then the short side's 1080 units, too
  // little for a panel in one column.
  layout.landscapeFrom = 1;
  layout.arrange = [w](const ScreenShape& shape) { Arrange(w, shape); };
}

TitleSceneDirector* FindTitleSceneDirector(const Scene& scene) {
  Object* o = scene.Find("TitleSceneDirector");
  return o ? o->GetComponent<TitleSceneDirector>() : nullptr;
}

}  // namespace pk
