// The whole game as a new player meets it: the title, the tutorial in front of the first CPU
// match, a match against the computer played to its result, the next level, back to the title
// through the dialog, and the saved progress read again by the new title start.

#include <gtest/gtest.h>

#include <string>

#include "core/movement.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "platform/headless/headless.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/match_options.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"
#include "title/title_scene.hpp"
#include "tutorial/tutorial_scene.hpp"

namespace pk {
namespace {

using D = GameSceneDirector;

class GameWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app().RegisterScene(TITLE_SCENE, BuildTitleScene);
    h.app().RegisterScene(TUTORIAL_SCENE, BuildTutorialScene);
    h.app().RegisterScene(MAIN_SCENE, BuildMainScene);
  }

  void Press(ObjectRef button) {
    ASSERT_TRUE(h.PressButton(button)) << (button ? button->name() : "(gone)");
    h.Step();
  }
  // Steps through a scene change until the new scene is in and uncovered.
  void SettleInto(const std::string& scene) {
    ASSERT_TRUE(h.StepUntil(
        [&] { return h.app().ActiveScene().name() == scene && !h.app().Fader().IsFading(); }, 3))
        << "still in " << h.app().ActiveScene().name();
    h.StepSeconds(0.5f);
  }

  D* Match() { return FindGameSceneDirector(h.app().ActiveScene()); }

  bool UsersTurn(D& m) { return m.WaitingForTap() && m.nowPlayer == m.playerTurn; }

  void TapCell(GridPos c) {
    ASSERT_TRUE(h.TapWorld({static_cast<float>(c.x - 2), 0.55f, static_cast<float>(c.y - 2)}));
    h.Step();
  }

  // A plain player: take a king when one is in reach, else take a die, else walk up the
  // board; never leave a king, or the die just moved, where the computer can take it.
  static int Score(const Units& before, int side, GridPos from, GridPos to) {
    Units after = before;
    const Unit* target = after[to.x][to.y];
    after[to.x][to.y] = after[from.x][from.y];
    after[from.x][from.y] = nullptr;
    int score = side == 0 ? to.y : 4 - to.y;
    if (target) score += target->GetUnitValue() == 1 ? 10000 : 100 + target->GetUnitValue();
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) {
        const Unit* enemy = after[x][y];
        if (!enemy || enemy->Type == side) continue;
        for (const GridPos t : getMovableTiles(after, {x, y}, enemy->GetUnitValue(), enemy->Type)) {
          const Unit* mine = after[t.x][t.y];
          if (!mine) continue;
          if (mine->GetUnitValue() == 1)
            score -= 5000;
          else if (t == to)
            score -= 60;
        }
      }
    return score;
  }

  void PlayOneTurn(D& m) {
    int bestScore = -1000000;
    GridPos from{}, to{};
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) {
        const Unit* u = m.units[x][y];
        if (!u || u->Type != m.playerTurn) continue;
        for (const GridPos t : getMovableTiles(m.units, *u)) {
          const int score = Score(m.units, m.playerTurn, {x, y}, t);
          if (score > bestScore) {
            bestScore = score;
            from = {x, y};
            to = t;
          }
        }
      }
    ASSERT_GT(bestScore, -1000000) << "no move for the user";
    TapCell(from);
    ASSERT_TRUE(h.StepUntil([&] { return UsersTurn(m); }, 1));
    TapCell(to);
  }

  HeadlessApp h;
};

TEST_F(GameWalkTest, TitleTutorialMatchNextLevelAndBack) {
  h.app().Boot(TITLE_SCENE);
  h.Step();
  TitleSceneDirector* title = FindTitleSceneDirector(h.app().ActiveScene());
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->tutorialFlg);

  // VS CPU, START: the first match waits behind the tutorial.
  Press(title->buttonPve);
  h.StepSeconds(0.5f);
  Press(title->buttonVSCStart);
  SettleInto(TUTORIAL_SCENE);
  TutorialSceneDirector* tutorial = FindTutorialSceneDirector(h.app().ActiveScene());
  ASSERT_NE(tutorial, nullptr);
  for (int page = 0; page < 13; ++page) {
    h.StepSeconds(0.3f);
    Press(tutorial->buttonTutorialR);
  }
  EXPECT_EQ(kit::GetText(tutorial->textTap), "TAP TO GAME");
  Press(tutorial->buttonPanel);
  EXPECT_FALSE(h.app().Save().LoadBool("TutorialFlg", true));

  // The match: level 0 against the computer, the user first.
  SettleInto(MAIN_SCENE);
  D* m = Match();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(MatchOptions::Of(h.app()).vsCpuFlg);
  EXPECT_EQ(m->cpuLv, 0);
  EXPECT_EQ(m->playerTurn, 0);
  for (int turn = 0; turn < 40 && m->nowMode != D::RESULT; ++turn) {
    ASSERT_TRUE(h.StepUntil([&] { return m->nowMode == D::RESULT || UsersTurn(*m); }, 20));
    if (m->nowMode == D::RESULT) break;
    PlayOneTurn(*m);
  }
  ASSERT_TRUE(h.StepUntil([&] { return m->nowMode == D::RESULT; }, 10));
  ASSERT_TRUE(m->playerWinFlg) << "the plain player lost to level 0";
  EXPECT_EQ(kit::GetText(m->textInfo), "WIN!");
  EXPECT_EQ(kit::GetText(m->textUnlock), "UNLOCK Lv.1");
  const auto saved = h.app().Save().LoadIntArray("ClearLevelAry", {}, MatchOptions::LEVEL_MAX);
  EXPECT_EQ(saved, (std::vector<int>{2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Next level, then back to the title through the dialog.
  h.StepSeconds(1.5f);
  Press(m->buttonNextLevel);
  EXPECT_EQ(MatchOptions::Of(h.app()).vsCpuLv, 1);
  SettleInto(MAIN_SCENE);
  m = Match();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->cpuLv, 1);
  h.StepSeconds(1.0f);
  Press(m->buttonTitle);
  Object* dialog = h.app().FindWithTag(Dialogue::TAG);
  ASSERT_NE(dialog, nullptr);
  h.Step();
  Press(*dialog->FindDescendant("buttonOK"));
  SettleInto(TITLE_SCENE);

  // The new title start reads the progress again: level 1 open and preselected, level 0 cleared.
  title = FindTitleSceneDirector(h.app().ActiveScene());
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->tutorialFlg);
  EXPECT_EQ(MatchOptions::Of(h.app()).vsCpuLv, 1);
  EXPECT_EQ(MatchOptions::Of(h.app()).playerTurnNum, 0);
  EXPECT_TRUE(title->cpuLevel[0]->Child(2).activeSelf());   // cleared mark
  EXPECT_FALSE(title->cpuLevel[1]->Child(1).activeSelf());  // no lock any more
  EXPECT_TRUE(title->cpuLevel[2]->Child(1).activeSelf());
  // One sound manager served every scene.
  EXPECT_EQ(h.app().FindAllWithTag(SoundManager::TAG).size(), 1u);
  EXPECT_EQ(&SoundManager::sm(h.app()),
            h.app().FindWithTag(SoundManager::TAG)->GetComponent<SoundManager>());

  // And the next VS CPU start goes straight to the match.
  Press(title->buttonPve);
  h.StepSeconds(0.5f);
  Press(title->buttonVSCStart);
  EXPECT_EQ(h.app().Fader().History().back().scene, MAIN_SCENE);
}

// The tutorial from the title's button: left early it is still pending; finished, it leads
// back to the title and the next VS CPU start goes straight to the match.
TEST_F(GameWalkTest, TutorialFromTheTitleLeftEarlyThenFinished) {
  h.app().Boot(TITLE_SCENE);
  h.Step();
  TitleSceneDirector* title = FindTitleSceneDirector(h.app().ActiveScene());
  ASSERT_NE(title, nullptr);

  Press(title->buttonTutorial);
  SettleInto(TUTORIAL_SCENE);
  TutorialSceneDirector* tutorial = FindTutorialSceneDirector(h.app().ActiveScene());
  ASSERT_NE(tutorial, nullptr);
  Press(tutorial->buttonTutorialR);
  Press(tutorial->buttonTutorialBack);
  SettleInto(TITLE_SCENE);
  title = FindTitleSceneDirector(h.app().ActiveScene());
  EXPECT_TRUE(title->tutorialFlg);
  Press(title->buttonPve);
  h.StepSeconds(0.5f);
  Press(title->buttonVSCStart);
  EXPECT_EQ(h.app().Fader().History().back().scene, TUTORIAL_SCENE);
  SettleInto(TUTORIAL_SCENE);

  // This time from the title's button again, to the end.
  h.app().FadeToScene(TITLE_SCENE, {0, 0, 0, 1}, 3);
  SettleInto(TITLE_SCENE);
  title = FindTitleSceneDirector(h.app().ActiveScene());
  Press(title->buttonTutorial);
  SettleInto(TUTORIAL_SCENE);
  tutorial = FindTutorialSceneDirector(h.app().ActiveScene());
  while (tutorial->tutorialPageCount < 13) Press(tutorial->buttonTutorialR);
  EXPECT_EQ(kit::GetText(tutorial->textTap), "TAP TO TITLE");
  Press(tutorial->buttonPanel);
  SettleInto(TITLE_SCENE);
  title = FindTitleSceneDirector(h.app().ActiveScene());
  EXPECT_FALSE(title->tutorialFlg);
  Press(title->buttonPve);
  h.StepSeconds(0.5f);
  Press(title->buttonVSCStart);
  EXPECT_EQ(h.app().Fader().History().back().scene, MAIN_SCENE);
}

}  // namespace
}  // namespace pk
