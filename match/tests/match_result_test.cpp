// The result against the computer, the saved progress, the result buttons and the dialog.

#include "match/tests/match_fixture.hpp"
#include "shell/dialogue.hpp"

namespace pk::testing {
namespace {

using D = GameSceneDirector;
using Levels = std::array<int, MatchOptions::LEVEL_MAX>;

// On KING_IN_REACH, as white the user takes the computer's king at once; as black the
// computer (level 5: no random turns) takes the user's.
struct ResultCase {
  const char* what;
  // Also the index into the level arrays: a first win at 4 turns entry 4 from 1 to 2 and entry 5
  // from 0 to 1.
  int level;
  bool userWhite;
  // The progress held in the options before the match. Rows list just the leading entries; the
  // rest of the array is zero.
  Levels before;
  const char* info;
  // The line under the result: "UNLOCK" with the next level on a first win, "NEXT" on a repeated
  // one, "GAME CLEAR!" at 9, and the computer's own level on a loss.
  const char* unlock;
  bool nextShown;
  std::optional<Levels> saved;  // what "ClearLevelAry" holds afterwards; none: never written
};

// The parameter interface is mixed in so that the rows run on the ordinary match fixture and its
// tap helpers.
class CpuResultTest : public MatchTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(CpuResultTest, ShowsTheResultAndSavesOnlyAFirstWin) {
  const ResultCase& c = GetParam();
  // Side 0 is white and moves first. With the user on side 1 the computer therefore has the
  // opening move, and the king in reach.
  BootToFirstTurn({.vsCpu = true,
                   .playerTurnNum = c.userWhite ? 0 : 1,
                   .cpuLv = c.level,
                   .clearLevels = c.before,
                   .board = KING_IN_REACH});
  // As black the user taps nothing: waiting is enough for the computer to take the king and end
  // the match.
  if (c.userWhite) {
    TapCell({2, 0});
    TapCell({2, 4});
  }
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
  EXPECT_EQ(TextOf(d->textInfo).text, c.info);
  EXPECT_EQ(TextOf(d->textUnlock).text, c.unlock);
  EXPECT_EQ(d->buttonNextLevel->activeSelf(), c.nextShown);
  EXPECT_TRUE(d->buttonRetry->activeSelf());
  // Swapping sides belongs to the two-player result; against the computer the button stays hidden.
  EXPECT_FALSE(d->buttonShiftTurn->activeSelf());
  EXPECT_EQ(h->LogContains("cpuLv:" + std::to_string(c.level)), c.userWhite);
  // The turn text stays; the result texts fade in.
  EXPECT_EQ(TextOf(d->textPlayer).text, "[Lv." + std::to_string(c.level) + "] TURN:01");
  h->StepSeconds(2.1f);
  EXPECT_NEAR(TextOf(d->textUnlock).colour.a, 1, 1e-3);

  SaveStore& store = h->app().Save();
  // The starting progress is put in the options and not in the save, so an absent key proves that
  // the match wrote nothing, not merely that it wrote the same values again.
  if (c.saved) {
    ASSERT_TRUE(store.HasKey("ClearLevelAry"));
    const auto got = store.LoadIntArray("ClearLevelAry", {}, MatchOptions::LEVEL_MAX);
    EXPECT_EQ(got, std::vector<int>(c.saved->begin(), c.saved->end()));
    EXPECT_EQ(Options().clearLevelAry, *c.saved);
  } else {
    EXPECT_FALSE(store.HasKey("ClearLevelAry"));
    EXPECT_EQ(Options().clearLevelAry, c.before);
  }
}

// The rows cover each outcome of the progress rule. A first win saves, and opens the next level if
// there is one: at 9 only entry 9 changes, from 1 to 2, and no next button shows. A repeated win,
// a replayed lower level and a loss leave the progress as it was.
INSTANTIATE_TEST_SUITE_P(
    Levels, CpuResultTest,
    ::testing::Values(
        ResultCase{"first win at 4",
                   4,
                   true,
                   {2, 2, 2, 2, 1},
                   "WIN!",
                   "UNLOCK Lv.5",
                   true,
                   Levels{2, 2, 2, 2, 2, 1}},
        ResultCase{"second win at 4",
                   4,
                   true,
                   {2, 2, 2, 2, 2, 1},
                   "WIN!",
                   "NEXT Lv.5",
                   true,
                   std::nullopt},
        ResultCase{
            "replayed lower level", 1, true, {2, 2, 2, 1}, "WIN!", "NEXT Lv.2", true, std::nullopt},
        ResultCase{"first win at 9",
                   9,
                   true,
                   {2, 2, 2, 2, 2, 2, 2, 2, 2, 1},
                   "WIN!",
                   "GAME CLEAR!",
                   false,
                   Levels{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        ResultCase{"win at 9 again",
                   9,
                   true,
                   {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                   "WIN!",
                   "GAME CLEAR!",
                   false,
                   std::nullopt},
        ResultCase{"loss", 5, false, {2, 2, 2, 2, 2, 1}, "LOSE", "CPU Lv.5", false, std::nullopt}),
    [](const ::testing::TestParamInfo<ResultCase>& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. Just spaces are replaced, so "first win at 4" becomes "first_win_at_4" and a label
      // with other punctuation would be refused.
      std::string n = param.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

class ResultButtonsTest : public MatchTest {
 protected:
  // Plays both sides' match to its result in one white move. A playerTurnNum of 2 leaves the side
  // to chance.
  void EndTwoPlayerMatch(int playerTurnNum) {
    BootToFirstTurn({.playerTurnNum = playerTurnNum, .board = KING_IN_REACH});
    // White takes black's king, whoever plays it.
    TapCell({2, 0});
    TapCell({2, 4});
    ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
    // Past the landing sounds and the chime, so a button finds a free channel.
    h->StepSeconds(1.0f);
  }

  void Press(ObjectRef button) {
    ASSERT_TRUE(h->PressButton(button));
    h->Step();
  }

  void ExpectFadeTo(const char* scene) {
    // A fatal check, since the last entry of an empty history must not be read.
    ASSERT_FALSE(h->app().Fader().History().empty());
    const FadeRequest& f = h->app().Fader().History().back();
    EXPECT_EQ(f.scene, scene);
    EXPECT_EQ(f.colour, (Colour{0, 0, 0, 1}));
    EXPECT_EQ(f.speed, 3);
  }

  // Counts over the whole history, so a caller takes the number before a press and compares it
  // afterwards.
  std::size_t ButtonSounds() const {
    std::size_t n = 0;
    for (const auto& p : h->backend().audio().History())
      if (p.clip == clips::Blip) ++n;
    return n;
  }
};

TEST_F(ResultButtonsTest, RetryReloadsTheMatchWithTheSameOptions) {
  EndTwoPlayerMatch(0);
  const std::size_t sounds = ButtonSounds();
  Press(d->buttonRetry);
  EXPECT_EQ(ButtonSounds(), sounds + 1);
  ExpectFadeTo(MAIN_SCENE);
  EXPECT_EQ(Options().playerTurnNum, 0);
  // The new match starts afresh behind the fade.
  h->StepSeconds(0.5f);
  // The director is looked up again because d belongs to the scene that the reload replaced. A
  // count of 0 tells the new match from the old one, which had reached turn 1.
  GameSceneDirector* fresh = FindGameSceneDirector(h->app().ActiveScene());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->turnCount, 0);
  EXPECT_EQ(fresh->nowMode, D::NONE);
}

TEST_F(ResultButtonsTest, ShiftTurnSwapsTheSides) {
  struct Case {
    int playerTurnNum;
    int after;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.playerTurnNum);
    EndTwoPlayerMatch(c.playerTurnNum);
    Press(d->buttonShiftTurn);
    EXPECT_EQ(Options().playerTurnNum, c.after);
    ExpectFadeTo(MAIN_SCENE);
  }
}

TEST_F(ResultButtonsTest, ShiftTurnAfterARandomSideTakesTheOtherSide) {
  EndTwoPlayerMatch(2);
  // The side actually drawn, read before the press. The swap must start from it and not from the
  // stored 2: having played 1, the option becomes 0.
  const int played = d->playerTurn;
  Press(d->buttonShiftTurn);
  EXPECT_EQ(Options().playerTurnNum, played == 0 ? 1 : 0);
}

TEST_F(ResultButtonsTest, NextLevelRaisesTheLevel) {
  // Entry 3 is still 1, so this is a first win at 3, and the button then raises the level from 3
  // to 4.
  BootToFirstTurn({.vsCpu = true, .cpuLv = 3, .clearLevels = {2, 2, 2, 1}, .board = KING_IN_REACH});
  TapCell({2, 0});
  TapCell({2, 4});
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
  Press(d->buttonNextLevel);
  EXPECT_EQ(Options().vsCpuLv, 4);
  ExpectFadeTo(MAIN_SCENE);
}

TEST_F(ResultButtonsTest, TitleAsksFirstAndCancelGoesBackToTheMatch) {
  EndTwoPlayerMatch(0);
  Press(d->buttonTitle);
  Object* dialog = h->app().FindWithTag(Dialogue::TAG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Parent(), d->root.get());
  auto* dialogue = dialog->GetComponent<Dialogue>();
  ASSERT_NE(dialogue->textDialog, nullptr);
  EXPECT_EQ(dialogue->textDialog->text, "Would you like to return to the title screen?");
  h->Step();

  // Compared as a count, so that cancelling is shown to add no fade whatever the history already
  // holds.
  const std::size_t fades = h->app().Fader().History().size();
  Press(*dialog->FindDescendant("buttonCancel"));
  h->Step();
  EXPECT_EQ(h->app().FindWithTag(Dialogue::TAG), nullptr);
  EXPECT_EQ(h->app().Fader().History().size(), fades);

  Press(d->buttonTitle);
  // Found afresh, as the cancelled dialog is gone and the old pointer with it.
  dialog = h->app().FindWithTag(Dialogue::TAG);
  ASSERT_NE(dialog, nullptr);
  h->Step();
  Press(*dialog->FindDescendant("buttonOK"));
  ExpectFadeTo("TitleScene");
}

TEST_F(ResultButtonsTest, DialogSpeaksJapaneseWhenTheSystemDoes) {
  BootToFirstTurn();
  // Set after the scene has booted: the language is picked when the dialog opens.
  Options().JapaneseFlg = true;
  d->ShowDialog();
  Object* dialog = h->app().FindWithTag(Dialogue::TAG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetComponent<Dialogue>()->textDialog->text, D::dialog_Ja);
}

// An open dialog holds the mode machine; the wait timer still runs down under it.
TEST_F(ResultButtonsTest, DialogPausesTheModesWhileTheWaitRunsOn) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapCell({2, 0});
  TapCell({0, 2});  // the 4 turns a corner: 0.6 s wait, then the turn change
  ASSERT_NEAR(d->waitTimer, 0.6f, 1e-5);
  Press(d->buttonTitle);
  ASSERT_NE(h->app().FindWithTag(Dialogue::TAG), nullptr);
  // Longer than the 0.6 s wait, so only the dialog can be holding back the turn change.
  h->StepSeconds(1.0f);
  EXPECT_LE(d->waitTimer, 0);
  EXPECT_EQ(d->turnCount, 1);
  EXPECT_EQ(d->nowMode, D::TURN_CHANGE);

  Object* dialog = h->app().FindWithTag(Dialogue::TAG);
  Press(*dialog->FindDescendant("buttonCancel"));
  h->Step();
  // The wait was used up under the dialog, so the turn changes within these two frames instead of
  // 0.6 s later.
  EXPECT_EQ(d->turnCount, 2);
  EXPECT_EQ(d->nowMode, D::NORMAL);
}

TEST_F(ResultButtonsTest, BackKeyQuitsOverAnOpenDialog) {
  BootToFirstTurn();
  d->ShowDialog();
  h->Step();
  h->PressBack();
  h->Step();
  // The back key ends the app itself; the open dialog neither takes the key nor is merely closed
  // by it.
  EXPECT_FALSE(h->app().IsRunning());
}

TEST_F(ResultButtonsTest, TitleButtonWorksDuringATurn) {
  BootToFirstTurn();
  h->StepSeconds(0.5f);  // the opening's landing sounds are over
  Press(d->buttonTitle);
  EXPECT_NE(h->app().FindWithTag(Dialogue::TAG), nullptr);
  EXPECT_EQ(h->backend().audio().History().back().clip, clips::Blip);
}

}  // namespace
}  // namespace pk::testing
