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
  DecideLanguage(a.SystemLanguage());
  PrivacyPolicyURL += JapaneseFlg ? addJa : addEn;
  banner.Bunner();
  ShowTitleLoad();
  DiceTween();
  ButtonLRTween();
  ConnectControls();
  tutorialFlg = LoadMatchOptions(a);
  VSCPUInit();
  ConfigTextInit();
}

void TitleSceneDirector::Update() {
  // The back key leaves at once: no question, nothing saved.
  if (app().Input().backKeyDown) app().Quit();
}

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

void TitleSceneDirector::PlayButtonSound() {
  if (SoundManager::sm) SoundManager::sm->PlayBtn();
}

void TitleSceneDirector::SetTurnTexts() {
  kit::SetText(textVSCTurn, turnStrAry[playerTurnNum]);
  kit::SetText(textVSPTurn, turnStrAry[playerTurnNum]);
}

// --- Title panel -------------------------------------------------------------------------

void TitleSceneDirector::ClickVSC() { OpenMatchPanel(buttonPve, true, PANEL_VSCPU); }

void TitleSceneDirector::ClickVSP() { OpenMatchPanel(buttonPvp, false, PANEL_VSPLAYER); }

void TitleSceneDirector::OpenMatchPanel(ObjectRef button, bool vsCpu, int panelNum) {
  kit::PressShake(button);
  PlayButtonSound();
  vsCpuFlg = vsCpu;
  playerTurnNum = 0;  // every visit starts on the first side
  SetTurnTexts();
  FadeTween(panelNum);
}

void TitleSceneDirector::ClickTutorial() {
  kit::PressShake(buttonTutorial);
  PlayButtonSound();
  app().Log("click tutorial");
  fromtitleFlg = true;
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
  if (vsCpuFlg) {
    kit::PressShake(buttonVSCStart);
    if (tutorialFlg) {
      // A first match against the computer is preceded by the tutorial, which then leads on.
      app().Log("click start to tutorial");
      fromtitleFlg = false;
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
  kit::PressShake(vsCpuFlg ? buttonVSCBack : buttonVSPBack);
  PlayButtonSound();
  FadeTween(PANEL_TITLE);
}

void TitleSceneDirector::ClickTurnL() {
  playerTurnNum = (playerTurnNum + 2) % 3;
  SetTurnTexts();
}

void TitleSceneDirector::ClickTurnR() {
  playerTurnNum = (playerTurnNum + 1) % 3;
  SetTurnTexts();
}

void TitleSceneDirector::VSPTextInit() { kit::SetText(textVSPTurn, turnStrAry[playerTurnNum]); }

// --- Configuration -----------------------------------------------------------------------

// The volume's step as a count of tenths.
int TitleSceneDirector::SoundStep(float value) { return static_cast<int>(std::lround(VolumeStep(value) * 10.0f)); }

// The volume read in range first, so that no float can overflow the int; nearbyint rounds half
// to even in the default rounding mode.
int TitleSceneDirector::SoundPercent(float value) {
  return static_cast<int>(std::nearbyint(VolumeInRange(value) * 100.0f));
}

void TitleSceneDirector::ConfigTextInit() {
  if (soundValue == 0.0f) {
    kit::SetText(textSound, "0");
    SetArrow(buttonSoundL, false);
    SetArrow(buttonSoundR, true);
  } else if (std::fabs(soundValue - 1.0f) <= 1e-6f * std::fmax(1.0f, std::fabs(soundValue))) {
    kit::SetText(textSound, "100");
    SetArrow(buttonSoundL, true);
    SetArrow(buttonSoundR, false);
  } else {
    kit::SetText(textSound, std::to_string(SoundPercent(soundValue)));
    // Read by its step: a hair off a tenth (ten steps down from 100 in single precision end a
    // hair below zero) is still that step.
    SetArrow(buttonSoundL, SoundStep(soundValue) > 0);
    SetArrow(buttonSoundR, SoundStep(soundValue) < 10);
  }
  kit::SetText(textDiceType, diceTypeFlg ? dicetypeStrAry[0] : dicetypeStrAry[1]);
  kit::SetText(textMoveLine, moveLineFlg ? onOffStrAry[0] : onOffStrAry[1]);
}

void TitleSceneDirector::ClickSoundL() { StepSound(-1); }

void TitleSceneDirector::ClickSoundR() { StepSound(+1); }

void TitleSceneDirector::StepSound(int direction) {
  // Ten steps of a tenth; the arrow towards the end reached switches off.
  const int end = direction < 0 ? 0 : 10;
  if (SoundStep(soundValue) == end) return;
  soundValue += 0.1f * static_cast<float>(direction);
  if (SoundManager::sm) SoundManager::sm->SeVolume(soundValue);
  kit::SetText(textSound, std::to_string(SoundPercent(soundValue)));
  if (SoundStep(soundValue) == end) {
    SetArrow(direction < 0 ? buttonSoundL : buttonSoundR, false);
  } else {
    SetArrow(buttonSoundL, true);
    SetArrow(buttonSoundR, true);
  }
}

void TitleSceneDirector::ClickDiceTypeLR() {
  diceTypeFlg = !diceTypeFlg;
  kit::SetText(textDiceType, diceTypeFlg ? dicetypeStrAry[0] : dicetypeStrAry[1]);
}

void TitleSceneDirector::ClickMoveLineLR() {
  moveLineFlg = !moveLineFlg;
  kit::SetText(textMoveLine, moveLineFlg ? onOffStrAry[0] : onOffStrAry[1]);
}

void TitleSceneDirector::ClickSULink() { app().OpenURL(supportURL); }

void TitleSceneDirector::ClickPPLink() { app().OpenURL(PrivacyPolicyURL); }

void TitleSceneDirector::ClickConfigBack() {
  kit::PressShake(buttonConfigBack);
  PlayButtonSound();
  SaveMatchSettings(app().Save());
  FadeTween(PANEL_TITLE);
}

// --- Panels and animations ---------------------------------------------------------------

void TitleSceneDirector::ShowTitleLoad() {
  if (panelTitle) panelTitle->SetActive(true);
  if (panelVSCPU) panelVSCPU->SetActive(false);
  if (panelVSPlayer) panelVSPlayer->SetActive(false);
  if (panelConfig) panelConfig->SetActive(false);
}

void TitleSceneDirector::ShowPanel(int panelNum) {
  const std::array<ObjectRef, 4> panels{panelTitle, panelVSCPU, panelVSPlayer, panelConfig};
  for (const ObjectRef& p : panels)
    if (p) p->SetActive(false);
  if (panelNum < 0 || panelNum >= static_cast<int>(panels.size())) return;
  if (panelNum == PANEL_TITLE) DiceFade(false);
  if (const ObjectRef& p = panels[panelNum]) p->SetActive(true);
}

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
  Tweens().Scale(animationDiceWhite, fadeFlg ? 0.0f : DICE_SCALE, FADE_TIME).SetEase(Ease::Linear).SetLink(ref());
}

void TitleSceneDirector::DiceTween() {
  Object* dice = animationDiceWhite.get();
  if (!dice) return;
  if (!dice->activeSelf()) {
    dice->SetActive(true);
    return;
  }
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
  const int selected = vsCpuLv - LevelPageOffset();
  for (int i = 0; i < LEVEL_BUTTONS; ++i)
    if (Object* b = cpuLevel[i].get()) {
      b->transform.localScale = i == selected ? Vec3{1.2f, 1.2f, 1} : Vec3{1, 1, 1};
      if (auto* image = b->GetComponent<Image>()) image->colour = i == selected ? kit::TEAL : kit::SLATE;
    }
}

void TitleSceneDirector::ApplyLevelArrowRule() {
  SetArrow(buttonVSCLvL, vsCpuLv > 0);
  SetArrow(buttonVSCLvR, vsCpuLv < LEVEL_MAX - 1 && clearLevelAry[vsCpuLv] == LEVEL_CLEARED);
}

void TitleSceneDirector::VSCPUInit() {
  CpuLvEffect();
  ApplyLevelArrowRule();
  const int offset = LevelPageOffset();
  for (int i = 0; i < LEVEL_BUTTONS; ++i) {
    Object* b = cpuLevel[i].get();
    if (!b) continue;
    const int level = i + offset;
    const int state = clearLevelAry[level];
    if (b->ChildCount() > 0) kit::SetText(b->Child(0), LevelLabel(level));
    if (b->ChildCount() > 1) b->Child(1).SetActive(state == LEVEL_LOCKED);
    if (b->ChildCount() > 2) b->Child(2).SetActive(state == LEVEL_CLEARED);
  }
  kit::SetText(textVSCTurn, turnStrAry[playerTurnNum]);
  kit::SetText(textVSCLv, LevelLabel(vsCpuLv));
}

void TitleSceneDirector::ClickCPULvL() {
  if (vsCpuLv == 0) return;
  --vsCpuLv;
  if (vsCpuLv == LEVEL_BUTTONS - 1) VSCPUInit();  // back to the first page
  kit::SetText(textVSCLv, LevelLabel(vsCpuLv));
  ApplyLevelArrowRule();
  CpuLvEffect();
}

void TitleSceneDirector::ClickCPULvR() {
  if (vsCpuLv == LEVEL_MAX - 1) return;
  ++vsCpuLv;
  if (vsCpuLv == LEVEL_BUTTONS) VSCPUInit();  // on to the second page
  kit::SetText(textVSCLv, LevelLabel(vsCpuLv));
  ApplyLevelArrowRule();
  CpuLvEffect();
}

void TitleSceneDirector::ClickCpuLv(int num) {
  if (num < 0 || num >= LEVEL_BUTTONS) return;
  app().Log(std::to_string(clearLevelAry[num]));
  const int level = num + LevelPageOffset();
  if (clearLevelAry[level] == LEVEL_LOCKED) return;
  vsCpuLv = level;
  VSCPUInit();
}

}  // namespace pk
