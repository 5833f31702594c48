#pragma once
// The title: four menu panels (title, VS CPU, VS Player, configuration), the CPU level
// selector, the settings and the way into the match and the tutorial.
//
// Every choice is written into the app's match options (MatchOptions), which the match and the
// tutorial read; nothing else leaves this scene.

#include <array>
#include <string>

#include "platform/object.hpp"
#include "shell/bunner.hpp"
#include "shell/match_options.hpp"
#include "shell/scene_flow.hpp"

namespace pk {

class TitleSceneDirector final : public Component {
 public:
  explicit TitleSceneDirector(MatchOptions& appOptions) : options(appOptions) {}

  static constexpr int LEVEL_BUTTONS = 5;  // one page of the level selector
  static constexpr int PANEL_TITLE = 0, PANEL_VSCPU = 1, PANEL_VSPLAYER = 2, PANEL_CONFIG = 3;
  // The online screens (title/room_menu.hpp): the room and the keypad.
  static constexpr int PANEL_ROOM = 4, PANEL_KEYPAD = 5;

  // Panel change and press timings.
  static constexpr float FADE_TIME = 0.2f;
  static constexpr float DICE_SCALE = 120;  // the title die's size on the canvas

  // Our own pages, which travel with the game: paths from their folder, wherever the game has
  // it (App::OpenPage). The privacy page gets its language suffix at every title start.
  static constexpr const char* supportURL = "/contact/";
  static constexpr const char* PRIVACY_POLICY_BASE = "/Quorvel/quorvel_privacypolicy_";
  static constexpr const char* addJa = "ja.html";
  static constexpr const char* addEn = "en.html";
  std::string PrivacyPolicyURL = PRIVACY_POLICY_BASE;

  // The VS PLAYER panel's caption and hint for a match on this screen.
  static constexpr const char* VSP_CAPTION = "1P TURN";
  static constexpr const char* VSP_HINT = "TWO PLAYERS, ONE SCREEN";

  // --- Scene data, wired by the scene builder -------------------------------------------
  ObjectRef panelTitle;
  ObjectRef panelVSCPU;
  ObjectRef panelVSPlayer;
  ObjectRef panelConfig;
  ObjectRef panelRoom;
  ObjectRef panelKeypad;
  ObjectRef menuLayer;  // carries the CanvasGroup faded around each panel change
  ObjectRef animationDiceWhite;

  ObjectRef buttonPve;
  ObjectRef buttonPvp;
  ObjectRef buttonTutorial;
  ObjectRef buttonConfig;
  ObjectRef buttonExit;

  ObjectRef buttonVSCTurnL;
  ObjectRef buttonVSCTurnR;
  ObjectRef textVSCTurn;
  ObjectRef buttonVSCLvL;
  ObjectRef buttonVSCLvR;
  ObjectRef textVSCLv;
  // Each: its label (first child), lock mark (second child), cleared mark (third child).
  std::array<ObjectRef, LEVEL_BUTTONS> cpuLevel{};
  ObjectRef buttonVSCStart;
  ObjectRef buttonVSCBack;

  ObjectRef buttonVSPTurnL;
  ObjectRef buttonVSPTurnR;
  ObjectRef textVSPTurn;
  ObjectRef buttonVSPStart;
  ObjectRef buttonVSPBack;

  ObjectRef buttonSoundL;
  ObjectRef buttonSoundR;
  ObjectRef textSound;
  ObjectRef buttonDiceTypeL;
  ObjectRef buttonDiceTypeR;
  ObjectRef textDiceType;
  ObjectRef buttonMoveLineL;
  ObjectRef buttonMoveLineR;
  ObjectRef textMoveLine;
  ObjectRef buttonSupport;
  ObjectRef buttonPPolicy;
  ObjectRef buttonConfigBack;

  // --- State ------------------------------------------------------------------------------
  MatchOptions& options;  // the app's: the menus write them, the next scene reads them
  // Labels of the side, face style and tile marking, indexed by the options' values.
  std::array<std::string, 3> turnStrAry{"FIRST", "SECOND", "RANDOM"};
  std::array<std::string, 2> dicetypeStrAry{"DOTS", "NUMBER"};
  std::array<std::string, 2> onOffStrAry{"ON", "OFF"};
  // True while the tutorial has never been finished: a VS CPU start shows it first.
  bool tutorialFlg = true;
  bool bannerFlg = false;
  BannerRoutine banner{*this, &bannerFlg};

  // --- Engine hooks -----------------------------------------------------------------------
  void Start() override;
  void Update() override;
  void OnPause() override { banner.OnPause(); }
  void OnResume() override { banner.OnResume(); }
  void OnQuit() override { banner.OnQuit(); }

  // --- Title panel ------------------------------------------------------------------------
  void ClickVSC();
  void ClickVSP();
  void ClickTutorial();
  void ClickConfig();
  void ClickExit();

  // --- VS CPU and VS Player panels --------------------------------------------------------
  void ClickStart();
  void ClickBack();
  void ClickTurnL();
  void ClickTurnR();

  // --- Level selector ---------------------------------------------------------------------
  void VSCPUInit();
  void CpuLvEffect();
  void ClickCPULvL();
  void ClickCPULvR();
  void ClickCpuLv(int num);

  // --- Configuration panel ----------------------------------------------------------------
  void ConfigTextInit();
  void ClickSoundL();
  void ClickSoundR();
  void ClickDiceTypeLR();
  void ClickMoveLineLR();
  void ClickSULink();
  void ClickPPLink();
  void ClickConfigBack();

  // --- Panels and animations --------------------------------------------------------------
  void ShowTitleLoad();
  void ShowTitle() { FadeTween(PANEL_TITLE); }
  void ShowVSCPU() { FadeTween(PANEL_VSCPU); }
  void ShowVSPlayer() { FadeTween(PANEL_VSPLAYER); }
  void ShowConfig() { FadeTween(PANEL_CONFIG); }
  void VSPTextInit();
  void FadeTween(int panelNum);
  void Fadeout();
  void DiceFade(bool fadeFlg);
  void DiceTween();
  void ButtonLRTween();
  void ButtonTween(ObjectRef button);

  // Volume as the panel shows it: steps 0..10 and the percentage, rounded half to even.
  static int SoundStep(float value);
  static int SoundPercent(float value);

 private:
  void ConnectControls();
  void ShowPanel(int panelNum);
  std::array<ObjectRef, 6> Panels() const {
    return {panelTitle, panelVSCPU, panelVSPlayer, panelConfig, panelRoom, panelKeypad};
  }
  void OpenMatchPanel(ObjectRef button, bool vsCpu, int panelNum);
  void StepSound(int direction);
  void PlayButtonSound();
  void ApplyLevelArrowRule();
  void SetTurnTexts();
  int LevelPageOffset() const { return options.vsCpuLv < LEVEL_BUTTONS ? 0 : LEVEL_BUTTONS; }
};

}  // namespace pk
