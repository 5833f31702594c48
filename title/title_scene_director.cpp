/*
 * Runs the title menu: Start prepares options and labels and connects the buttons, after which
 * each press goes to a Click handler. The handlers change the shared options, rewrite the texts
 * that show them, and fade to another panel through FadeTween or leave through ChangeScene. Start
 * has an order to keep: the language is decided before the privacy page is chosen, and the options
 * are loaded before VSCPUInit and ConfigTextInit draw them. The two match panels share handlers,
 * and options.vsCpuFlg, set as a panel opens, tells which is in use.
 */
#include "title/title_scene_director.hpp"

#include <cmath>

#include "core/random.hpp"
#include "platform/app.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::Connect;
using kit::SetArrow;

std::string LevelLabel(int level) { return "Lv." + std::to_string(level); }

}  // namespace

// --- Start-up and frame ------------------------------------------------------------------

void TitleSceneDirector::Start() {
  App& a = app();
  a.SetTargetFrameRate(60);
  a.random().Seed(static_cast<std::uint32_t>(a.Now().millisecond));
  options.DecideLanguage(a.SystemLanguage());
  // Appended in place, so it must run once per director: the base path ends in an underscore and
  // gains ja.html or en.html, and a second pass would leave two suffixes on it.
  PrivacyPolicyURL += options.JapaneseFlg ? addJa : addEn;
  banner.Bunner();
  ShowTitleLoad();
  DiceTween();
  ButtonLRTween();
  ConnectControls();
  // The result decides whether ClickStart goes by way of the tutorial. The two calls below read
  // the level, clear states and volume, so they follow the load.
  tutorialFlg = options.LoadMatchOptions(a);
  VSCPUInit();
  ConfigTextInit();
}

void TitleSceneDirector::Update() {
  // The back key leaves at once: no question, nothing saved.
  if (app().Input().backKeyDown) app().Quit();
}

// Start, Back and the turn arrows of both match panels lead to the same handlers. The dice type
// and move line arrows share one each, because with two values left and right both mean the other
// one.
void TitleSceneDirector::ConnectControls() {
  Connect(buttonPve, [this] { ClickVSC(); });
  Connect(buttonPvp, [this] { ClickVSP(); });
  Connect(buttonTutorial, [this] { ClickTutorial(); });
  Connect(buttonConfig, [this] { ClickConfig(); });
  Connect(buttonExit, [this] { ClickExit(); });
  Connect(buttonVSCStart, [this] { ClickStart(); });
  Connect(buttonVSPStart, [this] { ClickStart(); });
  Connect(buttonVSCBack, [this] { ClickBack(); });
  Connect(buttonVSPBack, [this] { ClickBack(); });
  Connect(buttonConfigBack, [this] { ClickConfigBack(); });
  Connect(buttonVSCTurnL, [this] { ClickTurnL(); });
  Connect(buttonVSPTurnL, [this] { ClickTurnL(); });
  Connect(buttonVSCTurnR, [this] { ClickTurnR(); });
  Connect(buttonVSPTurnR, [this] { ClickTurnR(); });
  Connect(buttonVSCLvL, [this] { ClickCPULvL(); });
  Connect(buttonVSCLvR, [this] { ClickCPULvR(); });
  // i is captured by value, as the click comes after the loop has ended.
  for (int i = 0; i < LEVEL_BUTTONS; ++i) Connect(cpuLevel[i], [this, i] { ClickCpuLv(i); });
  Connect(buttonSoundL, [this] { ClickSoundL(); });
  Connect(buttonSoundR, [this] { ClickSoundR(); });
  Connect(buttonDiceTypeL, [this] { ClickDiceTypeLR(); });
  Connect(buttonDiceTypeR, [this] { ClickDiceTypeLR(); });
  Connect(buttonMoveLineL, [this] { ClickMoveLineLR(); });
  Connect(buttonMoveLineR, [this] { ClickMoveLineLR(); });
  Connect(buttonSupport, [this] { ClickSULink(); });
  Connect(buttonPPolicy, [this] { ClickPPLink(); });
}

// --- Small helpers -----------------------------------------------------------------------

void TitleSceneDirector::PlayButtonSound() { SoundManager::sm(app()).PlayBtn(); }

void TitleSceneDirector::SetTurnTexts() {
  kit::SetText(textVSCTurn, turnStrAry[options.playerTurnNum]);
  kit::SetText(textVSPTurn, turnStrAry[options.playerTurnNum]);
}

// --- Title panel -------------------------------------------------------------------------

void TitleSceneDirector::ClickVSC() { OpenMatchPanel(buttonPve, true, PANEL_VSCPU); }

void TitleSceneDirector::ClickVSP() { OpenMatchPanel(buttonPvp, false, PANEL_VSPLAYER); }

// Sets vsCpuFlg, which ClickStart and ClickBack read later. The text is rewritten at once but the
// panel swap comes only after FADE_TIME, so the new panel does not appear with the last visit's
// side.
void TitleSceneDirector::OpenMatchPanel(ObjectRef button, bool vsCpu, int panelNum) {
  kit::PressShake(button);
  PlayButtonSound();
  options.vsCpuFlg = vsCpu;
  options.playerTurnNum = 0;  // every visit starts on the first side
  SetTurnTexts();
  FadeTween(panelNum);
}

void TitleSceneDirector::ClickTutorial() {
  kit::PressShake(buttonTutorial);
  PlayButtonSound();
  app().Log("click tutorial");
  // True when the tutorial is opened for its own sake, false when ClickStart puts it before a
  // match.
  options.fromtitleFlg = true;
  ChangeScene(app(), TUTORIAL_SCENE);
}

void TitleSceneDirector::ClickConfig() {
  kit::PressShake(buttonConfig);
  PlayButtonSound();
  FadeTween(PANEL_CONFIG);
}

void TitleSceneDirector::ClickExit() {
  PlayButtonSound();
  app().Quit();
}

// --- VS CPU and VS Player ----------------------------------------------------------------

void TitleSceneDirector::ClickStart() {
  PlayButtonSound();
  if (options.vsCpuFlg) {
    kit::PressShake(buttonVSCStart);
    if (tutorialFlg) {
      // A first match against the computer is preceded by the tutorial, which then leads on.
      app().Log("click start to tutorial");
      options.fromtitleFlg = false;
      ChangeScene(app(), TUTORIAL_SCENE);
    } else {
      ChangeScene(app(), MAIN_SCENE);
    }
  } else {
    kit::PressShake(buttonVSPStart);
    ChangeScene(app(), MAIN_SCENE);
  }
}

void TitleSceneDirector::ClickBack() {
  kit::PressShake(options.vsCpuFlg ? buttonVSCBack : buttonVSPBack);
  PlayButtonSound();
  FadeTween(PANEL_TITLE);
}

void TitleSceneDirector::ClickTurnL() {
  // Adding 2 steps back by one without going negative: 0 becomes 2 and 2 becomes 1. With -1 the
  // remainder at 0 would be -1, outside turnStrAry.
  options.playerTurnNum = (options.playerTurnNum + 2) % 3;
  SetTurnTexts();
}

void TitleSceneDirector::ClickTurnR() {
  options.playerTurnNum = (options.playerTurnNum + 1) % 3;
  SetTurnTexts();
}

void TitleSceneDirector::VSPTextInit() {
  kit::SetText(textVSPTurn, turnStrAry[options.playerTurnNum]);
}

// --- Configuration -----------------------------------------------------------------------

// The volume's step as a count of tenths.
int TitleSceneDirector::SoundStep(float value) {
  // Rounded and not cut: a product a hair under 7, as tenths in single precision can give, would
  // otherwise count as 6.
  return static_cast<int>(std::lround(MatchOptions::VolumeStep(value) * 10.0f));
}

// The volume read in range first, so that no float can overflow the int; nearbyint rounds half
// to even in the default rounding mode.
int TitleSceneDirector::SoundPercent(float value) {
  return static_cast<int>(std::nearbyint(MatchOptions::VolumeInRange(value) * 100.0f));
}

void TitleSceneDirector::ConfigTextInit() {
  const float soundValue = options.soundValue;
  if (soundValue == 0.0f) {
    kit::SetText(textSound, "0");
    SetArrow(buttonSoundL, false);
    SetArrow(buttonSoundR, true);
  } else if (std::fabs(soundValue - 1.0f) <= 1e-6f * std::fmax(1.0f, std::fabs(soundValue))) {
    // The tolerance catches sums such as ten additions of 0.1f, which end near 1.0000001 and not
    // at 1.
    kit::SetText(textSound, "100");
    SetArrow(buttonSoundL, true);
    SetArrow(buttonSoundR, false);
  } else {
    kit::SetText(textSound, std::to_string(SoundPercent(soundValue)));
    // Read by its step: a hair off a tenth (ten steps down from 100 in single precision end a
    // hair below zero) is still that step.
    SetArrow(buttonSoundL, SoundStep(soundValue) > 0);
    // At 0.5 the step is 5, so both arrows are on.
    SetArrow(buttonSoundR, SoundStep(soundValue) < 10);
  }
  kit::SetText(textDiceType, options.diceTypeFlg ? dicetypeStrAry[0] : dicetypeStrAry[1]);
  kit::SetText(textMoveLine, options.moveLineFlg ? onOffStrAry[0] : onOffStrAry[1]);
}

void TitleSceneDirector::ClickSoundL() { StepSound(-1); }

void TitleSceneDirector::ClickSoundR() { StepSound(+1); }

// Moves the volume a tenth down (-1) or up (+1). The ends are told by the rounded step and not by
// comparing floats, so small errors from repeated additions cannot let an extra step through.
void TitleSceneDirector::StepSound(int direction) {
  // Ten steps of a tenth; the arrow towards the end reached switches off.
  const int end = direction < 0 ? 0 : 10;
  if (SoundStep(options.soundValue) == end) return;
  options.soundValue += 0.1f * static_cast<float>(direction);
  SoundManager::sm(app()).SeVolume(options.soundValue);
  kit::SetText(textSound, std::to_string(SoundPercent(options.soundValue)));
  if (SoundStep(options.soundValue) == end) {
    SetArrow(direction < 0 ? buttonSoundL : buttonSoundR, false);
  } else {
    // A step away from an end must bring back the arrow switched off there: from 100 down to 90
    // the right one returns.
    SetArrow(buttonSoundL, true);
    SetArrow(buttonSoundR, true);
  }
}

void TitleSceneDirector::ClickDiceTypeLR() {
  options.diceTypeFlg = !options.diceTypeFlg;
  kit::SetText(textDiceType, options.diceTypeFlg ? dicetypeStrAry[0] : dicetypeStrAry[1]);
}

void TitleSceneDirector::ClickMoveLineLR() {
  options.moveLineFlg = !options.moveLineFlg;
  kit::SetText(textMoveLine, options.moveLineFlg ? onOffStrAry[0] : onOffStrAry[1]);
}

void TitleSceneDirector::ClickSULink() { app().OpenPage(supportURL); }

void TitleSceneDirector::ClickPPLink() { app().OpenPage(PrivacyPolicyURL); }

void TitleSceneDirector::ClickConfigBack() {
  kit::PressShake(buttonConfigBack);
  PlayButtonSound();
  // The handlers on this panel leave the save alone; going back by this button is what writes the
  // settings to it.
  options.SaveMatchSettings(app().Save());
  FadeTween(PANEL_TITLE);
}

// --- Panels and animations ---------------------------------------------------------------

void TitleSceneDirector::ShowTitleLoad() {
  // No fade at start-up: the title panel is switched on directly and the others off. A panel
  // reference that is null is skipped.
  for (const ObjectRef& p : Panels())
    if (p) p->SetActive(p == panelTitle);
}

// Panels() must keep the order of the PANEL_ constants, which index it here. All panels go off
// before the range check, so a number outside 0 to 5 leaves none showing.
void TitleSceneDirector::ShowPanel(int panelNum) {
  const auto panels = Panels();
  for (const ObjectRef& p : panels)
    if (p) p->SetActive(false);
  if (panelNum < 0 || panelNum >= static_cast<int>(panels.size())) return;
  // Fadeout shrinks the die on every change; only the title panel brings it back to size.
  if (panelNum == PANEL_TITLE) DiceFade(false);
  if (const ObjectRef& p = panels[panelNum]) p->SetActive(true);
}

// A change takes twice FADE_TIME: 0.2 to fade out, then the swap, then 0.2 to fade in. If a second
// change starts 0.1 after the first, the swaps come at 0.2 and 0.3, and the second panel stays.
void TitleSceneDirector::FadeTween(int panelNum) {
  Fadeout();
  // Several changes may overlap; each runs to its end, so the last one started shows last.
  StartRoutine(FADE_TIME, [this, panelNum] {
    app().Log("outfadeout");
    ShowPanel(panelNum);
    if (menuLayer) Tweens().Fade(menuLayer, 1, FADE_TIME).SetEase(Ease::Linear).SetLink(ref());
  });
}

void TitleSceneDirector::Fadeout() {
  app().Log("infadeout");
  if (menuLayer) Tweens().Fade(menuLayer, 0, FADE_TIME).SetEase(Ease::Linear).SetLink(ref());
  DiceFade(true);
}

void TitleSceneDirector::DiceFade(bool fadeFlg) {
  if (!animationDiceWhite) return;
  Tweens()
      .Scale(animationDiceWhite, fadeFlg ? 0.0f : DICE_SCALE, FADE_TIME)
      .SetEase(Ease::Linear)
      .SetLink(ref());
}

void TitleSceneDirector::DiceTween() {
  Object* dice = animationDiceWhite.get();
  if (!dice) return;
  if (!dice->activeSelf()) {
    dice->SetActive(true);
    return;
  }
  // Loops without end; Incremental starts each loop from where the last one stopped, so the die
  // turns on instead of snapping back.
  Tweens()
      .Rotate(animationDiceWhite, {45, 405, 45}, 3)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental)
      .SetLink(ref());
}

void TitleSceneDirector::ButtonLRTween() {
  for (const ObjectRef& arrow : {buttonSoundL, buttonSoundR, buttonDiceTypeL, buttonDiceTypeR,
                                 buttonMoveLineL, buttonMoveLineR, buttonVSCTurnL, buttonVSCTurnR,
                                 buttonVSCLvL, buttonVSCLvR, buttonVSPTurnL, buttonVSPTurnR})
    ButtonTween(arrow);
}

void TitleSceneDirector::ButtonTween(ObjectRef button) {
  Object* b = button.get();
  if (!b) return;
  b->transform.localScale = {0.9f, 0.9f, 1};
  kit::Breathe(button);
}

// --- Level selector ----------------------------------------------------------------------

void TitleSceneDirector::CpuLvEffect() {
  // The chosen level's place on the visible page, counted from 0: level 7 is button 2 of the
  // second page, level 3 is button 3 of the first.
  const int selected = options.vsCpuLv - LevelPageOffset();
  for (int i = 0; i < LEVEL_BUTTONS; ++i)
    if (Object* b = cpuLevel[i].get()) {
      b->transform.localScale = i == selected ? Vec3{1.2f, 1.2f, 1} : Vec3{1, 1, 1};
      if (auto* image = b->GetComponent<Image>())
        image->colour = i == selected ? kit::TEAL : kit::SLATE;
    }
}

// The right arrow opens only past a cleared level. The last level is ruled out first because
// nothing follows it, cleared or not.
void TitleSceneDirector::ApplyLevelArrowRule() {
  const int level = options.vsCpuLv;
  SetArrow(buttonVSCLvL, level > 0);
  SetArrow(buttonVSCLvR, level < MatchOptions::LEVEL_MAX - 1 &&
                             options.clearLevelAry[level] == MatchOptions::LEVEL_CLEARED);
}

// Redraws the whole page. With level 7 chosen the offset is 5 and the buttons read Lv.5 to Lv.9,
// so clearLevelAry needs an entry for each level on both pages.
void TitleSceneDirector::VSCPUInit() {
  CpuLvEffect();
  ApplyLevelArrowRule();
  const int offset = LevelPageOffset();
  for (int i = 0; i < LEVEL_BUTTONS; ++i) {
    Object* b = cpuLevel[i].get();
    if (!b) continue;
    const int level = i + offset;
    const int state = options.clearLevelAry[level];
    if (b->ChildCount() > 0) kit::SetText(b->Child(0), LevelLabel(level));
    // A level that is neither locked nor cleared shows no mark.
    if (b->ChildCount() > 1) b->Child(1).SetActive(state == MatchOptions::LEVEL_LOCKED);
    if (b->ChildCount() > 2) b->Child(2).SetActive(state == MatchOptions::LEVEL_CLEARED);
  }
  kit::SetText(textVSCTurn, turnStrAry[options.playerTurnNum]);
  kit::SetText(textVSCLv, LevelLabel(options.vsCpuLv));
}

void TitleSceneDirector::ClickCPULvL() {
  if (options.vsCpuLv == 0) return;
  --options.vsCpuLv;
  // Going from 5 to 4 changes LevelPageOffset from 5 to 0, so labels and marks must all be
  // redrawn. Within a page they stay as they are, and the calls below are enough.
  if (options.vsCpuLv == LEVEL_BUTTONS - 1) VSCPUInit();  // back to the first page
  kit::SetText(textVSCLv, LevelLabel(options.vsCpuLv));
  ApplyLevelArrowRule();
  CpuLvEffect();
}

void TitleSceneDirector::ClickCPULvR() {
  if (options.vsCpuLv == MatchOptions::LEVEL_MAX - 1) return;
  ++options.vsCpuLv;
  if (options.vsCpuLv == LEVEL_BUTTONS) VSCPUInit();  // on to the second page
  kit::SetText(textVSCLv, LevelLabel(options.vsCpuLv));
  ApplyLevelArrowRule();
  CpuLvEffect();
}

// num is a place on the visible page and not a level: button 2 on the second page picks level 7.
// The choice stays on that page, so the redraw does not turn it.
void TitleSceneDirector::ClickCpuLv(int num) {
  if (num < 0 || num >= LEVEL_BUTTONS) return;
  app().Log(std::to_string(options.clearLevelAry[num]));
  const int level = num + LevelPageOffset();
  if (options.clearLevelAry[level] == MatchOptions::LEVEL_LOCKED) return;
  options.vsCpuLv = level;
  VSCPUInit();
}

}  // namespace pk
