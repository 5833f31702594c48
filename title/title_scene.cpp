#include "title/title_scene.hpp"

#include <array>

#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/screen_layout.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::GOLD;
using kit::IVORY;
using kit::MUTED;
using kit::SLATE;
using kit::SLATE_DARK;
using kit::TEAL;

constexpr Vec2 CENTRE{0.5f, 0.5f};

// Every panel is laid out around the middle of the window, so on a tall phone its header
// stays with the rest rather than running off to the top edge.
Object& Header(Scene& s, Object& panel, const char* text) {
  return kit::MakeText(s, panel, "textHeader", text, CENTRE, {0, 700}, {1000, 150}, 104, GOLD);
}

// The title panel's parts the arrangement moves: portrait, the name above the die above the
// buttons; landscape, the name over the die on the left and the buttons on the right.
struct TitleWidgets {
  ObjectRef name, subtitle, die;
  std::array<ObjectRef, 5> buttons;
};

void ArrangeTitle(const TitleWidgets& w, const ScreenShape& shape) {
  const float column = shape.landscape ? 560 : 0;
  const float lift = shape.landscape ? -120 : 0;  // the name and the die a little lower, level with the buttons
  kit::Rt(*w.name).anchoredPosition = {-column, 650 + lift};
  kit::Rt(*w.subtitle).anchoredPosition = {-column, 520 + lift};
  kit::Rt(*w.die).anchoredPosition = {-column, shape.landscape ? 0.0f : 270.0f};
  for (std::size_t i = 0; i < w.buttons.size(); ++i) {
    const float step = static_cast<float>(i) * 160;
    kit::Rt(*w.buttons[i]).anchoredPosition = shape.landscape ? Vec2{column, 320 - step} : Vec2{0, -40 - step};
  }
}

Object& Caption(Scene& s, Object& panel, const char* text, float y) {
  return kit::MakeText(s, panel, "textCaption", text, CENTRE, {0, y}, {900, 70}, 44, MUTED);
}

// A selector row: ◀ value ▶ centred on x, the value text between the arrows.
struct Selector {
  Object* left;
  Object* text;
  Object* right;
};

Selector MakeSelector(Scene& s, Object& parent, const char* leftName, const char* textName,
                      const char* rightName, const char* value, float x, float y, float halfWidth,
                      float fontSize) {
  Selector sel;
  sel.left = &kit::MakeArrow(s, parent, leftName, false, CENTRE, {x - halfWidth, y}, 110);
  sel.text = &kit::MakeText(s, parent, textName, value, CENTRE, {x, y},
                            {2 * halfWidth - 130, 120}, fontSize, IVORY);
  sel.right = &kit::MakeArrow(s, parent, rightName, true, CENTRE, {x + halfWidth, y}, 110);
  return sel;
}

// A level button: its label, then the lock mark, then the cleared mark.
Object& MakeLevelButton(Scene& s, Object& parent, int i) {
  // Far enough apart that the selected one, enlarged to 1.2, stays clear of its neighbours.
  const float x = -420.0f + 210.0f * static_cast<float>(i);
  Object& b = kit::MakeImage(s, parent, "cpuLevel" + std::to_string(i), Sprite::RoundedRect, CENTRE,
                             {x, -20}, {170, 170}, SLATE);
  b.AddComponent<Button>();
  Object& label = s.CreateWidget("Text", b);
  auto& lr = kit::Rt(label);
  lr.anchorMin = {0, 0.42f};
  lr.anchorMax = {1, 1};
  lr.sizeDelta = {0, 0};
  auto& lt = label.AddComponent<Text>();
  lt.text = "Lv." + std::to_string(i);
  lt.fontSize = 46;
  lt.colour = IVORY;
  Object& lock = kit::MakeImage(s, b, "Lock", Sprite::Padlock, {0.5f, 0.27f}, {0, 0}, {62, 62}, MUTED);
  lock.GetComponent<Image>()->raycastTarget = false;
  Object& cleared = kit::MakeImage(s, b, "Clear", Sprite::Star, {0.5f, 0.27f}, {0, 0}, {70, 70}, GOLD);
  cleared.GetComponent<Image>()->raycastTarget = false;
  cleared.SetActive(false);
  return b;
}

// A settings row of the configuration panel: its name on the left, ◀ value ▶ on the right.
Selector MakeSettingRow(Scene& s, Object& panel, const char* label, const char* leftName,
                        const char* textName, const char* rightName, const char* value, float y) {
  Object& card = kit::MakeImage(s, panel, "Row", Sprite::RoundedRect, CENTRE, {0, y}, {1000, 140}, SLATE_DARK);
  card.GetComponent<Image>()->raycastTarget = false;
  Object& name = kit::MakeText(s, panel, "textLabel", label, CENTRE, {-275, y}, {400, 110}, 54, MUTED);
  name.GetComponent<Text>()->alignment = TextAlign::MiddleLeft;
  return MakeSelector(s, panel, leftName, textName, rightName, value, 245, y, 185, 56);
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

  auto& d = s.Create("TitleSceneDirector").AddComponent<TitleSceneDirector>();
  d.menuLayer = menu;

  // --- Title panel ------------------------------------------------------------------------
  Object& title = kit::Layer(s, menu, "panelTitle");
  d.panelTitle = title;
  Object& name = kit::MakeText(s, title, "textGameName", "PIPKINGS", CENTRE, {}, {1040, 200}, 156, GOLD);
  Object& subtitle = kit::MakeText(s, title, "textSubtitle", "DICE ON A 5x5 BOARD", CENTRE, {}, {1000, 70}, 44, MUTED);
  // The die is a mesh on the canvas: its scale is its size in canvas units (times the holder's).
  Object& holder = kit::Place(s, title, "DiceHolder", CENTRE, {}, {0, 0});
  holder.transform.localScale = {1.75f, 1.75f, 1.75f};
  Object& dice = kit::Place(s, holder, "animationDiceWhite", CENTRE, {0, 0}, {1, 1});
  dice.transform.localScale = {TitleSceneDirector::DICE_SCALE, TitleSceneDirector::DICE_SCALE,
                               TitleSceneDirector::DICE_SCALE};
  auto& dieMesh = dice.AddComponent<MeshRenderer>();
  dieMesh.mesh = MeshKind::Die;
  dieMesh.material = Material::DotDiceWhite;
  d.animationDiceWhite = dice;

  const Vec2 menuButton{660, 140};
  d.buttonPve = kit::MakeButton(s, title, "buttonPve", "VS CPU", CENTRE, {}, menuButton);
  d.buttonPvp = kit::MakeButton(s, title, "buttonPvp", "VS PLAYER", CENTRE, {}, menuButton);
  d.buttonTutorial = kit::MakeButton(s, title, "buttonTutorial", "TUTORIAL", CENTRE, {}, menuButton);
  d.buttonConfig = kit::MakeButton(s, title, "buttonConfig", "CONFIG", CENTRE, {}, menuButton);
  d.buttonExit = kit::MakeButton(s, title, "buttonExit", "EXIT", CENTRE, {}, menuButton, 64, SLATE);
  const TitleWidgets titleWidgets{name, subtitle, holder,
                                  {d.buttonPve, d.buttonPvp, d.buttonTutorial, d.buttonConfig, d.buttonExit}};

  // --- VS CPU panel -----------------------------------------------------------------------
  Object& vsc = kit::Layer(s, menu, "panelVSCPU");
  d.panelVSCPU = vsc;
  Header(s, vsc, "VS CPU");
  Caption(s, vsc, "TURN", 540);
  Selector vscTurn = MakeSelector(s, vsc, "buttonVSCTurnL", "textVSCTurn", "buttonVSCTurnR", "FIRST", 0, 440, 300, 72);
  d.buttonVSCTurnL = *vscTurn.left;
  d.textVSCTurn = *vscTurn.text;
  d.buttonVSCTurnR = *vscTurn.right;
  Caption(s, vsc, "CPU LEVEL", 300);
  Selector vscLv = MakeSelector(s, vsc, "buttonVSCLvL", "textVSCLv", "buttonVSCLvR", "Lv.0", 0, 200, 300, 72);
  d.buttonVSCLvL = *vscLv.left;
  d.textVSCLv = *vscLv.text;
  d.buttonVSCLvR = *vscLv.right;
  for (int i = 0; i < TitleSceneDirector::LEVEL_BUTTONS; ++i) d.cpuLevel[i] = MakeLevelButton(s, vsc, i);
  d.buttonVSCStart = kit::MakeButton(s, vsc, "buttonVSCStart", "START", CENTRE, {0, -310}, {660, 150}, 72);
  d.buttonVSCBack = kit::MakeButton(s, vsc, "buttonVSCBack", "BACK", CENTRE, {0, -490}, {480, 130}, 60, SLATE);

  // --- VS Player panel --------------------------------------------------------------------
  Object& vsp = kit::Layer(s, menu, "panelVSPlayer");
  d.panelVSPlayer = vsp;
  Header(s, vsp, "VS PLAYER");
  Caption(s, vsp, "1P TURN", 540);
  Selector vspTurn = MakeSelector(s, vsp, "buttonVSPTurnL", "textVSPTurn", "buttonVSPTurnR", "FIRST", 0, 440, 300, 72);
  d.buttonVSPTurnL = *vspTurn.left;
  d.textVSPTurn = *vspTurn.text;
  d.buttonVSPTurnR = *vspTurn.right;
  kit::MakeText(s, vsp, "textHint", "TWO PLAYERS, ONE SCREEN", CENTRE, {0, 250}, {1000, 70}, 44, MUTED);
  d.buttonVSPStart = kit::MakeButton(s, vsp, "buttonVSPStart", "START", CENTRE, {0, -80}, {660, 150}, 72);
  d.buttonVSPBack = kit::MakeButton(s, vsp, "buttonVSPBack", "BACK", CENTRE, {0, -260}, {480, 130}, 60, SLATE);

  // --- Configuration panel ----------------------------------------------------------------
  Object& config = kit::Layer(s, menu, "panelConfig");
  d.panelConfig = config;
  Header(s, config, "CONFIG");
  Selector sound = MakeSettingRow(s, config, "SOUND", "buttonSoundL", "textSound", "buttonSoundR", "100", 440);
  d.buttonSoundL = *sound.left;
  d.textSound = *sound.text;
  d.buttonSoundR = *sound.right;
  Selector diceType = MakeSettingRow(s, config, "DICE", "buttonDiceTypeL", "textDiceType", "buttonDiceTypeR", "DOTS", 270);
  d.buttonDiceTypeL = *diceType.left;
  d.textDiceType = *diceType.text;
  d.buttonDiceTypeR = *diceType.right;
  Selector moveLine = MakeSettingRow(s, config, "MOVE LINE", "buttonMoveLineL", "textMoveLine", "buttonMoveLineR", "ON", 100);
  d.buttonMoveLineL = *moveLine.left;
  d.textMoveLine = *moveLine.text;
  d.buttonMoveLineR = *moveLine.right;
  d.buttonSupport = kit::MakeButton(s, config, "buttonSupport", "SUPPORT", CENTRE, {0, -130}, {660, 130}, 60, SLATE);
  d.buttonPPolicy = kit::MakeButton(s, config, "buttonPPolicy", "PRIVACY POLICY", CENTRE, {0, -290}, {660, 130}, 56, SLATE);
  d.buttonConfigBack = kit::MakeButton(s, config, "buttonConfigBack", "BACK", CENTRE, {0, -490}, {480, 130}, 60, TEAL);

  // --- Layout -------------------------------------------------------------------------------
  auto& layout = s.Create("Layout").AddComponent<ScreenLayout>();
  layout.canvas = canvas;
  layout.arrange = [titleWidgets](const ScreenShape& shape) { ArrangeTitle(titleWidgets, shape); };
}

TitleSceneDirector* FindTitleSceneDirector(const Scene& scene) {
  Object* o = scene.Find("TitleSceneDirector");
  return o ? o->GetComponent<TitleSceneDirector>() : nullptr;
}

}  // namespace pk
