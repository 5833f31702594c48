/*
 * Drives the title scene through a headless app: it presses buttons, steps game time, and reads
 * back labels, arrows, scales, options, saved values, fade requests and what the backend recorded.
 * TitleTest adds the readers, and LevelSelectorTest builds on it by seeding the progress and
 * opening the VS CPU panel. Boot comes first in every test that uses the scene and replaces the
 * app, so settings reach a second start only through a save folder the test supplies. Panel
 * changes need time to settle, while an arrow's effect can be read after one frame.
 */
#include "title/title_scene.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/pages.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"
#include "title/tests/title_fixture.hpp"

namespace pk {
namespace {

using Progress = std::array<int, MatchOptions::LEVEL_MAX>;

// False for a null reference too, and for an object whose parent is switched off.
bool Shown(ObjectRef o) { return o && o->ActiveInHierarchy(); }

// An arrow is switched off by disabling its Button and its image, not by hiding the object, so
// Shown could not tell. It counts as on only when both are enabled.
bool ArrowOn(ObjectRef o) {
  auto* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->enabled && b->TargetImage() && b->TargetImage()->enabled;
}

class TitleTest : public TitleFixture {
 protected:
  void Boot(HeadlessOptions options = {}, const std::function<void(SaveStore&)>& seed = {}) {
    BootTitle(options, seed);
  }

  // Each scene a fade was asked for since the start, in order, finished or not. Comparing the
  // whole list also shows that nothing else was asked for.
  std::vector<std::string> FadeScenes() const {
    std::vector<std::string> out;
    for (const FadeRequest& r : h->app().Fader().History()) out.push_back(r.scene);
    return out;
  }
  // Drops the label's three-character prefix, so "Lv.7" gives 7. The argument is the button's
  // place on the page, 0 to 4, and not a level.
  int LevelShownOn(int button) const {
    const std::string label = kit::GetText(d->cpuLevel[button]->Child(0));
    return std::stoi(label.substr(3));
  }
  // The children of a level button are used by position: 0 the label, 1 the lock, 2 the cleared
  // mark. Putting them in another order in the scene would break these readers. activeSelf looks
  // at the mark alone, whether or not the panel is shown.
  bool LockShown(int button) const { return d->cpuLevel[button]->Child(1).activeSelf(); }
  bool ClearShown(int button) const { return d->cpuLevel[button]->Child(2).activeSelf(); }
  float ScaleOf(int button) const { return d->cpuLevel[button]->transform.localScale.x; }

  MatchOptions& Options() const { return MatchOptions::Of(h->app()); }
  // 1 is the first sound channel; any other number gives the second.
  const AudioSource& Channel(int n) const {
    const SoundManager& sm = SoundManager::sm(h->app());
    return *(n == 1 ? sm.seAudioSource1 : sm.seAudioSource2);
  }
};

TEST_F(TitleTest, FirstLaunchShowsTheTitlePanelWithTheDefaultSettings) {
  Boot();
  EXPECT_TRUE(Shown(d->panelTitle));
  EXPECT_FALSE(Shown(d->panelVSCPU));
  EXPECT_FALSE(Shown(d->panelVSPlayer));
  EXPECT_FALSE(Shown(d->panelConfig));
  EXPECT_EQ(h->backend().targetFrameRate, 60);
  EXPECT_TRUE(d->tutorialFlg);
  EXPECT_EQ(Options().vsCpuLv, 0);
  EXPECT_EQ(kit::GetText(d->textSound), "100");
  EXPECT_EQ(kit::GetText(d->textDiceType), "DOTS");
  EXPECT_EQ(kit::GetText(d->textMoveLine), "ON");
  EXPECT_EQ(kit::GetText(d->textVSCTurn), "FIRST");
  EXPECT_EQ(kit::GetText(d->textVSCLv), "Lv.0");
  EXPECT_TRUE(ArrowOn(d->buttonSoundL));
  // At 100 there is no step further up, so the right arrow is off.
  EXPECT_FALSE(ArrowOn(d->buttonSoundR));
  // The channels play at a tenth of the setting: 100 on the panel is a volume of 0.1.
  EXPECT_FLOAT_EQ(Channel(1).volume(), 0.1f);
  // The banner comes a second after the start, once.
  EXPECT_FALSE(h->backend().BannerShown());
  h->StepSeconds(1.0f);
  EXPECT_TRUE(h->backend().BannerShown());
  EXPECT_TRUE(d->bannerFlg);
}

// A change has two halves, told apart by their log lines: the menu fades out with the old panel,
// then the panels are swapped and it fades in again.
TEST_F(TitleTest, PanelChangeFadesTheMenuOutAndIn) {
  Boot();
  Press(d->buttonConfig);
  EXPECT_TRUE(h->LogContains("infadeout"));
  EXPECT_FALSE(h->LogContains("outfadeout"));
  EXPECT_TRUE(Shown(d->panelTitle));  // still the old panel while the menu fades out
  h->StepSeconds(0.2f);
  EXPECT_TRUE(h->LogContains("outfadeout"));
  EXPECT_TRUE(Shown(d->panelConfig));
  EXPECT_FALSE(Shown(d->panelTitle));
  // 0.45 seconds after the press, the menu must be fully opaque again.
  h->StepSeconds(0.25f);
  EXPECT_FLOAT_EQ(d->menuLayer->GetComponent<CanvasGroup>()->alpha, 1.0f);
  EXPECT_FLOAT_EQ(d->animationDiceWhite->transform.localScale.x, 0.0f);  // shrunk off the title

  PressAndSettle(d->buttonConfigBack);
  EXPECT_TRUE(Shown(d->panelTitle));
  EXPECT_FLOAT_EQ(d->animationDiceWhite->transform.localScale.x, TitleSceneDirector::DICE_SCALE);
}

TEST_F(TitleTest, OverlappingPanelChangesShowTheLastOneStarted) {
  Boot();
  d->FadeTween(TitleSceneDirector::PANEL_VSCPU);
  // A tenth of a second in, the first change is still fading out, so the second starts on top of
  // it.
  h->StepSeconds(0.1f);
  d->FadeTween(TitleSceneDirector::PANEL_CONFIG);
  h->StepSeconds(0.5f);
  EXPECT_TRUE(Shown(d->panelConfig));
  EXPECT_FALSE(Shown(d->panelVSCPU));
  // Neither change is dropped: both reach their second half, and the one started last decides the
  // panel.
  EXPECT_EQ(h->LogCount("outfadeout"), 2u);
}

TEST_F(TitleTest, MenuButtonsPlayTheButtonSoundAndArrowsDoNot) {
  Boot();
  // Counts the button sound among everything played since the start, so the checks below compare
  // running totals.
  const auto blips = [&] {
    int n = 0;
    for (const auto& p : h->backend().audio().History()) n += p.clip == clips::Blip ? 1 : 0;
    return n;
  };
  PressAndSettle(d->buttonPve);
  EXPECT_EQ(blips(), 1);
  Press(d->buttonVSCTurnR);
  h->StepSeconds(0.5f);
  EXPECT_EQ(blips(), 1);
  PressAndSettle(d->buttonVSCBack);
  EXPECT_EQ(blips(), 2);
}

TEST_F(TitleTest, SideArrowsStepThroughTheThreeSidesOnBothPanels) {
  Boot();
  PressAndSettle(d->buttonPvp);
  EXPECT_FALSE(Options().vsCpuFlg);
  // What the label reads after each press, starting from FIRST: three presses go once round, to
  // the right here and to the left below.
  const std::vector<std::string> right{"SECOND", "RANDOM", "FIRST"};
  for (const std::string& want : right) {
    Press(d->buttonVSPTurnR);
    EXPECT_EQ(kit::GetText(d->textVSPTurn), want);
    // Both panels show the one shared choice, so the label on the hidden panel must change too.
    EXPECT_EQ(kit::GetText(d->textVSCTurn), want);
  }
  const std::vector<std::string> left{"RANDOM", "SECOND", "FIRST"};
  for (const std::string& want : left) {
    Press(d->buttonVSPTurnL);
    EXPECT_EQ(kit::GetText(d->textVSPTurn), want);
  }
  Press(d->buttonVSPTurnL);
  // One step left of the first side wraps round to the last: 0 becomes 2, RANDOM.
  EXPECT_EQ(Options().playerTurnNum, 2);
  // Choosing a mode starts again from the first side.
  PressAndSettle(d->buttonVSPBack);
  PressAndSettle(d->buttonPve);
  EXPECT_EQ(Options().playerTurnNum, 0);
  EXPECT_EQ(kit::GetText(d->textVSCTurn), "FIRST");
  EXPECT_TRUE(Options().vsCpuFlg);
}

TEST_F(TitleTest, FirstVsCpuStartShowsTheTutorialFirst) {
  Boot();
  PressAndSettle(d->buttonPve);
  Press(d->buttonVSCStart);
  EXPECT_TRUE(h->LogContains("click start to tutorial"));
  // START leaves this false and the title's tutorial button sets it, which is how the two ways
  // into the tutorial are told apart.
  EXPECT_FALSE(Options().fromtitleFlg);
  EXPECT_EQ(FadeScenes(), std::vector<std::string>{"TutorialScene"});
  const FadeRequest& r = h->app().Fader().History().back();
  EXPECT_EQ(r.colour, (Colour{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(r.speed, 3.0f);
  h->StepSeconds(1.0f);
  EXPECT_EQ(h->app().ActiveScene().name(), "TutorialScene");
}

TEST_F(TitleTest, FinishedTutorialGoesStraightToTheMatch) {
  // Seeded before the scene is built, as the director has the flag by the time Boot returns.
  Boot({}, [](SaveStore& s) { s.SaveBool("TutorialFlg", false); });
  EXPECT_FALSE(d->tutorialFlg);
  PressAndSettle(d->buttonPve);
  Press(d->buttonVSCStart);
  EXPECT_EQ(FadeScenes(), std::vector<std::string>{"MainScene"});
  EXPECT_FALSE(h->LogContains("click start to tutorial"));
}

TEST_F(TitleTest, VsPlayerStartNeverShowsTheTutorial) {
  Boot();
  // The tutorial is still due, so going straight to the match below is down to VS PLAYER and not
  // to a finished tutorial.
  ASSERT_TRUE(d->tutorialFlg);
  PressAndSettle(d->buttonPvp);
  Press(d->buttonVSPStart);
  EXPECT_EQ(FadeScenes(), std::vector<std::string>{"MainScene"});
}

TEST_F(TitleTest, TutorialButtonOpensTheTutorialFromTheTitle) {
  Boot();
  // Cleared first, so that the true below can only come from the press.
  Options().fromtitleFlg = false;
  Press(d->buttonTutorial);
  EXPECT_TRUE(h->LogContains("click tutorial"));
  EXPECT_TRUE(Options().fromtitleFlg);
  EXPECT_EQ(FadeScenes(), std::vector<std::string>{"TutorialScene"});
}

TEST_F(TitleTest, VolumeArrowsRunFromOneHundredToZeroAndBack) {
  Boot();
  PressAndSettle(d->buttonConfig);
  // `step` is the value after the press: the first takes 100 to 90, which the channel plays at 9 *
  // 0.01 = 0.09. The left arrow goes off at 0 and the right one is on throughout.
  for (int step = 9; step >= 0; --step) {
    Press(d->buttonSoundL);
    EXPECT_EQ(kit::GetText(d->textSound), std::to_string(step * 10));
    EXPECT_EQ(ArrowOn(d->buttonSoundL), step > 0) << step;
    EXPECT_TRUE(ArrowOn(d->buttonSoundR)) << step;
    EXPECT_NEAR(Channel(1).volume(), static_cast<float>(step) * 0.01f, 1e-6f);
  }
  // The eleventh press finds no arrow to press.
  EXPECT_FALSE(h->PressButton(d->buttonSoundL));
  // Exactly zero, with no rounding left over from ten steps down, and on the second channel as
  // well.
  EXPECT_EQ(Channel(2).volume(), 0.0f);
  for (int step = 1; step <= 10; ++step) {
    Press(d->buttonSoundR);
    EXPECT_EQ(kit::GetText(d->textSound), std::to_string(step * 10));
    EXPECT_TRUE(ArrowOn(d->buttonSoundL));
    EXPECT_EQ(ArrowOn(d->buttonSoundR), step < 10) << step;
  }
}

TEST_F(TitleTest, StartUpVolumeTextAndArrowsFollowTheSavedVolume) {
  struct Case {
    float saved;
    std::string text;
    bool left, right;
  };
  // The saved number is rounded to the nearest tenth and kept within 0 to 1 before it is shown:
  // 0.437 is 4.37 steps, so step 4 and "40". The arrows follow the step, not the raw number.
  const std::vector<Case> cases{
      {0.0f, "0", false, true},
      {1.0f, "100", true, false},
      {0.5f, "50", true, true},
      {0.3f, "30", true, true},
      // What ten steps down from 100 leave behind in single precision.
      {-7.450580597e-08f, "0", false, true},
      // Hand edits: read as the nearest step in range.
      {-5.0f, "0", false, true},
      {1e30f, "100", true, false},
      {0.437f, "40", true, true},
  };
  for (const Case& c : cases) {
    // Each case gets a new app, with the value in its save before the title is built.
    Boot({}, [&](SaveStore& s) { s.SaveFloat("SoundValue", c.saved); });
    EXPECT_EQ(kit::GetText(d->textSound), c.text) << c.saved;
    EXPECT_EQ(ArrowOn(d->buttonSoundL), c.left) << c.saved;
    EXPECT_EQ(ArrowOn(d->buttonSoundR), c.right) << c.saved;
  }
}

TEST_F(TitleTest, AVolumeSavedBetweenStepsStillReachesBothEnds) {
  Boot({}, [](SaveStore& s) { s.SaveFloat("SoundValue", 0.437f); });
  PressAndSettle(d->buttonConfig);
  // 0.437 starts as step 4, so the first press gives 5 and six presses reach 10. Adding tenths to
  // the raw value would have missed both ends.
  for (int step = 5; step <= 10; ++step) Press(d->buttonSoundR);
  EXPECT_EQ(kit::GetText(d->textSound), "100");
  EXPECT_FALSE(ArrowOn(d->buttonSoundR));
  for (int step = 9; step >= 0; --step) Press(d->buttonSoundL);
  EXPECT_EQ(kit::GetText(d->textSound), "0");
  EXPECT_FALSE(ArrowOn(d->buttonSoundL));
}

// Both functions must give a number in range for whatever a save may hold. Infinities go to the
// end they point at, and NaN counts as full volume; turning either into an int unchecked would be
// undefined.
TEST(TitleVolume, StepAndPercentStayInRangeForEveryFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int step, percent;
  } cases[] = {
      {0.45f, 4, 45},
      {0.35f, 4, 35},
      {1e30f, 10, 100},
      {-1e30f, 0, 0},
      {inf, 10, 100},
      {-inf, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 10, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TitleSceneDirector::SoundStep(c.value), c.step) << c.value;
    EXPECT_EQ(TitleSceneDirector::SoundPercent(c.value), c.percent) << c.value;
  }
}

// Each setting has two values, so either arrow flips it. One is tried left first and the other
// right first.
TEST_F(TitleTest, FaceStyleAndTileMarkingToggleFromEitherArrow) {
  Boot();
  PressAndSettle(d->buttonConfig);
  Press(d->buttonDiceTypeL);
  EXPECT_EQ(kit::GetText(d->textDiceType), "NUMBER");
  EXPECT_FALSE(Options().diceTypeFlg);
  Press(d->buttonDiceTypeR);
  EXPECT_EQ(kit::GetText(d->textDiceType), "DOTS");
  Press(d->buttonMoveLineR);
  EXPECT_EQ(kit::GetText(d->textMoveLine), "OFF");
  EXPECT_FALSE(Options().moveLineFlg);
  Press(d->buttonMoveLineL);
  EXPECT_EQ(kit::GetText(d->textMoveLine), "ON");
}

TEST_F(TitleTest, LeavingTheConfigPanelSavesTheThreeSettings) {
  ScratchFolder folder{"pipkings-title"};  // outlives one app, for "the next start"
  HeadlessOptions options;
  options.saveFolder = folder.path();
  Boot(options);
  PressAndSettle(d->buttonConfig);
  // Two presses take the volume from 100 to 80, the 0.8 looked for in the save.
  Press(d->buttonSoundL);
  Press(d->buttonSoundL);
  Press(d->buttonDiceTypeL);
  Press(d->buttonMoveLineL);
  EXPECT_FALSE(h->app().Save().HasKey("SoundValue"));  // heard at once, saved only on leaving
  PressAndSettle(d->buttonConfigBack);
  // The fallbacks, -1 here and true below, differ from what is expected, so a key that was never
  // saved fails the check.
  EXPECT_NEAR(h->app().Save().LoadFloat("SoundValue", -1), 0.8f, 1e-6f);
  EXPECT_FALSE(h->app().Save().LoadBool("DiceTypeFlg", true));
  EXPECT_FALSE(h->app().Save().LoadBool("MoveLineFlg", true));

  // The next start reads them back.
  Boot(options);
  EXPECT_EQ(kit::GetText(d->textSound), "80");
  EXPECT_EQ(kit::GetText(d->textDiceType), "NUMBER");
  EXPECT_EQ(kit::GetText(d->textMoveLine), "OFF");
}

// Settings are written when the panel's own BACK button is pressed. The device's back key ends the
// app without going that way, so the changes are lost and the next start has the defaults.
TEST_F(TitleTest, BackKeyQuitsAtOnceWithoutSaving) {
  ScratchFolder folder{"pipkings-title"};  // outlives one app, for "the next start"
  HeadlessOptions options;
  options.saveFolder = folder.path();
  Boot(options);
  PressAndSettle(d->buttonConfig);
  Press(d->buttonSoundL);
  Press(d->buttonDiceTypeL);
  h->PressBack();
  h->Step();
  EXPECT_FALSE(h->app().IsRunning());
  EXPECT_FALSE(h->app().Save().HasKey("SoundValue"));
  EXPECT_FALSE(h->app().Save().HasKey("DiceTypeFlg"));

  Boot(options);
  EXPECT_EQ(kit::GetText(d->textSound), "100");
  EXPECT_EQ(kit::GetText(d->textDiceType), "DOTS");
}

TEST_F(TitleTest, ExitButtonQuits) {
  Boot();
  Press(d->buttonExit);
  EXPECT_FALSE(h->app().IsRunning());
}

// The links open the game's own pages where the backend has them: a desktop's files (here the
// source copy, as a program run from its build tree finds them) or the folder of a page's
// origin; the privacy page in the system's language.
TEST_F(TitleTest, LinksOpenTheGamesOwnPagesInTheSystemLanguage) {
  const std::filesystem::path source = PK_SOURCE_PAGES;
  // A web server answers a folder's address with its index page, but a file address has to name
  // the file. Hence the two forms of the support address in the cases.
  const std::string files = FolderURL(source), origin = "https://play.pipkings.example/games/";
  struct Case {
    std::string language;
    std::string base;
    std::string privacy;  // the address after the base
    std::string support;
  };
  // French stands for a language that is neither of the two: it gets the English page.
  for (const Case& c : std::vector<Case>{
           {"ja", files, "Quorvel/quorvel_privacypolicy_ja.html", "contact/index.html"},
           {"en", files, "Quorvel/quorvel_privacypolicy_en.html", "contact/index.html"},
           {"fr", files, "Quorvel/quorvel_privacypolicy_en.html", "contact/index.html"},
           {"ja", origin, "Quorvel/quorvel_privacypolicy_ja.html", "contact/"},
           {"en", origin, "Quorvel/quorvel_privacypolicy_en.html", "contact/"},
       }) {
    SCOPED_TRACE(c.language + " " + c.base);
    HeadlessOptions options;
    options.language = c.language;
    options.pagesBase = c.base;
    Boot(options);
    EXPECT_EQ(Options().JapaneseFlg, c.language == "ja");
    PressAndSettle(d->buttonConfig);
    Press(d->buttonPPolicy);
    Press(d->buttonSupport);
    EXPECT_EQ(h->backend().openedUrls,
              (std::vector<std::string>{c.base + c.privacy, c.base + c.support}));
    // Only the files on disk can be looked up. This catches a page that was moved or renamed while
    // the title still links to it.
    if (c.base == files) {
      EXPECT_TRUE(std::filesystem::is_regular_file(source / c.privacy)) << c.privacy;
      EXPECT_TRUE(std::filesystem::is_regular_file(source / c.support)) << c.support;
    }
    EXPECT_TRUE(Shown(d->panelConfig));  // the title stays where it was
    EXPECT_TRUE(FadeScenes().empty());
  }
}

// Without the pages a press must leave a line in the log naming what could not be opened, and must
// neither open an address nor leave the panel.
TEST_F(TitleTest, LinksWithoutThePagesOpenNothingAndSaySo) {
  Boot();  // a backend without the pages
  PressAndSettle(d->buttonConfig);
  Press(d->buttonPPolicy);
  Press(d->buttonSupport);
  EXPECT_TRUE(h->backend().openedUrls.empty());
  EXPECT_TRUE(h->LogContains("pages: the game's pages are not installed; cannot open /contact/"));
  EXPECT_TRUE(Shown(d->panelConfig));
}

TEST_F(TitleTest, TitleDieSpinsAndArrowsPulse) {
  Boot();
  const Euler before = d->animationDiceWhite->transform.localEuler;
  h->StepSeconds(1.5f);
  EXPECT_NE(d->animationDiceWhite->transform.localEuler, before);
  // The arrow sits on a panel that is not shown, and its scale is still held to the pulse's range,
  // 0.9 to 1.1, with a little room at the top for rounding.
  const float s = d->buttonSoundL->transform.localScale.x;
  EXPECT_GT(s, 0.9f);
  EXPECT_LT(s, 1.1f + 1e-4f);
}

TEST_F(TitleTest, PauseAndResumeTouchTheBannerOnlyOnceItWasShown) {
  Boot();
  h->Pause();
  h->Step();
  // No banner has been shown yet, so the pause has nothing to hide and must send no event.
  EXPECT_TRUE(h->backend().bannerEvents.empty());
  h->Resume();
  h->StepSeconds(1.1f);
  ASSERT_EQ(h->backend().bannerEvents.size(), 1u);  // the start-up banner only
  h->Pause();
  h->Step();
  // Now that the banner has been up, the pause adds one event, which hides it; resuming brings it
  // back within the 1.1 seconds.
  ASSERT_EQ(h->backend().bannerEvents.size(), 2u);
  EXPECT_FALSE(h->backend().bannerEvents.back().show);
  h->Resume();
  h->StepSeconds(1.1f);
  EXPECT_TRUE(h->backend().BannerShown());
}

// --- Level selector ------------------------------------------------------------------------

class LevelSelectorTest : public TitleTest {
 protected:
  // One number for each level, by index: 0 locked, 1 open, 2 cleared. It has to be in the save
  // before the start, as the title picks the level from it; the VS CPU panel is then opened.
  void BootWith(const Progress& progress) {
    Boot({}, [&](SaveStore& s) {
      s.SaveIntArray("ClearLevelAry", std::vector<int>(progress.begin(), progress.end()));
    });
    PressAndSettle(d->buttonPve);
  }
  // The buttons show consecutive levels, so the page is known by its first: 0 or 5.
  void ExpectPage(int firstLevel) {
    for (int i = 0; i < TitleSceneDirector::LEVEL_BUTTONS; ++i)
      EXPECT_EQ(LevelShownOn(i), firstLevel + i) << i;
  }
  // Checks the option, the label and the buttons together. The selected button is drawn at 1.2 and
  // the rest at 1.0; level 7 is button 2 of its page, as 7 % 5 = 2.
  void ExpectSelected(int level) {
    EXPECT_EQ(Options().vsCpuLv, level);
    EXPECT_EQ(kit::GetText(d->textVSCLv), "Lv." + std::to_string(level));
    for (int i = 0; i < TitleSceneDirector::LEVEL_BUTTONS; ++i)
      EXPECT_FLOAT_EQ(ScaleOf(i), i == level % 5 ? 1.2f : 1.0f) << "button " << i;
  }
};

TEST_F(LevelSelectorTest, FirstLaunchOffersOnlyLevelZero) {
  BootWith(MatchOptions::DEFAULT_CLEAR_LEVELS);
  ExpectPage(0);
  ExpectSelected(0);
  EXPECT_FALSE(LockShown(0));
  EXPECT_FALSE(ClearShown(0));
  for (int i = 1; i < 5; ++i) {
    EXPECT_TRUE(LockShown(i)) << i;
    EXPECT_FALSE(ClearShown(i)) << i;
  }
  // Nothing lies below level 0, and the way up opens only when the selected level is cleared, so
  // both arrows are off.
  EXPECT_FALSE(ArrowOn(d->buttonVSCLvL));
  EXPECT_FALSE(ArrowOn(d->buttonVSCLvR));
  // A locked button changes nothing.
  Press(d->cpuLevel[3]);
  ExpectSelected(0);
}

TEST_F(LevelSelectorTest, ASavedLevelStateOtherThanLockedOpenOrClearedShowsTheLock) {
  BootWith({2, 7, -1, 0, 0, 0, 0, 0, 0, 0});
  // The first level not cleared is preselected, and 7 does not count as cleared, so that is level
  // 1 even though it shows the lock.
  ExpectSelected(1);
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(LockShown(i)) << i;
    EXPECT_FALSE(ClearShown(i)) << i;
  }
  Press(d->cpuLevel[2]);
  ExpectSelected(1);
}

TEST_F(LevelSelectorTest, ArrowsStepWithinThePage) {
  BootWith({2, 2, 1, 0, 0, 0, 0, 0, 0, 0});
  // Levels 0 and 1 are cleared, so level 2 is the first one left to beat.
  ExpectSelected(2);
  EXPECT_TRUE(ClearShown(0));
  EXPECT_TRUE(ClearShown(1));
  EXPECT_FALSE(LockShown(2));
  EXPECT_TRUE(ArrowOn(d->buttonVSCLvL));
  EXPECT_FALSE(ArrowOn(d->buttonVSCLvR));  // level 2 is open, not cleared
  Press(d->buttonVSCLvL);
  Press(d->buttonVSCLvL);
  ExpectSelected(0);
  EXPECT_FALSE(ArrowOn(d->buttonVSCLvL));
  EXPECT_TRUE(ArrowOn(d->buttonVSCLvR));
  Press(d->buttonVSCLvR);
  ExpectSelected(1);
  EXPECT_TRUE(ArrowOn(d->buttonVSCLvL));
  EXPECT_TRUE(ArrowOn(d->buttonVSCLvR));
}

// Level 5 is the first button of the second page. One step left must select level 4, the last
// button of the first page, and redraw all five buttons; one step right must undo it.
TEST_F(LevelSelectorTest, SteppingOverFiveTurnsThePage) {
  BootWith({2, 2, 2, 2, 2, 1, 0, 0, 0, 0});
  ExpectSelected(5);
  ExpectPage(5);
  EXPECT_FALSE(LockShown(0));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(LockShown(i)) << i;
  Press(d->buttonVSCLvL);
  ExpectSelected(4);
  ExpectPage(0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ClearShown(i)) << i;
  Press(d->buttonVSCLvR);
  ExpectSelected(5);
  ExpectPage(5);
}

TEST_F(LevelSelectorTest, LevelButtonsPickOpenAndClearedLevelsOnly) {
  BootWith({2, 2, 2, 2, 2, 2, 1, 0, 0, 0});
  ExpectSelected(6);
  Press(d->cpuLevel[3]);  // level 8: locked
  ExpectSelected(6);
  Press(d->cpuLevel[0]);  // level 5: cleared
  ExpectSelected(5);
  Press(d->cpuLevel[1]);
  ExpectSelected(6);
  EXPECT_TRUE(h->LogContains("2"));
}

// With nothing left to clear, the selection falls on the last level. It is cleared, yet the right
// arrow stays off because there is no level 10.
TEST_F(LevelSelectorTest, AllClearedPreselectsLevelNine) {
  Progress all;
  all.fill(2);
  BootWith(all);
  ExpectSelected(9);
  ExpectPage(5);
  EXPECT_TRUE(ArrowOn(d->buttonVSCLvL));
  EXPECT_FALSE(ArrowOn(d->buttonVSCLvR));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ClearShown(i)) << i;
    EXPECT_FALSE(LockShown(i)) << i;
  }
  // Leaving the panel and coming back keeps the selection and its page.
  Press(d->cpuLevel[2]);
  PressAndSettle(d->buttonVSCBack);
  PressAndSettle(d->buttonPve);
  ExpectSelected(7);
  ExpectPage(5);
}

// Going back to the title scene builds it anew in the same app, so the level and side picked
// before are replaced: level 2, the first uncleared, and FIRST. Leaving just the panel keeps them,
// as the test above shows for the level.
TEST_F(LevelSelectorTest, ReturningToTheTitlePreselectsTheFirstUnclearedLevelAgain) {
  BootWith({2, 2, 1, 0, 0, 0, 0, 0, 0, 0});
  Press(d->cpuLevel[0]);
  Press(d->buttonVSCTurnR);
  ExpectSelected(0);
  h->app().FadeToScene(TITLE_SCENE, {0, 0, 0, 1}, 3);
  h->StepSeconds(1.0f);
  // The old director went with its scene, so the pointer is fetched again before it is used.
  d = FindTitleSceneDirector(h->app().ActiveScene());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(Shown(d->panelTitle));
  EXPECT_EQ(Options().vsCpuLv, 2);
  EXPECT_EQ(Options().playerTurnNum, 0);
  EXPECT_EQ(kit::GetText(d->textVSCTurn), "FIRST");
  EXPECT_FLOAT_EQ(ScaleOf(2), 1.2f);
}

}  // namespace
}  // namespace pk
