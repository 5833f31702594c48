/*
 * Drives the tutorial scene in a headless app, mostly through button presses and stepped time, and
 * checks what a player would see and hear: texts, arrows, dice, tile colours, sounds, fades and
 * the save. Boot creates the app and finds the director that the other helpers read, so it comes
 * first; the last test sets up both by hand. GoToPage then reaches a page, and time is stepped
 * against that page's cycle: one second of still layout, then the demonstration for the page's
 * wait.
 */
#include "tutorial/tutorial_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "piece/unit_controller.hpp"
#include "platform/headless/headless.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {
namespace {

using Cells = std::vector<GridPos>;

// Needs both the button and its image enabled, so an arrow that shows but cannot be pressed, or
// the reverse, does not count as on. An empty reference reads as off, the same as a disabled
// arrow.
bool ArrowOn(ObjectRef o) {
  auto* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->enabled && b->TargetImage() && b->TargetImage()->enabled;
}

class TutorialTest : public ::testing::Test {
 protected:
  // May be called more than once in a test: each call replaces the app, so the director and
  // objects of the earlier one must not be used afterwards. Options are chosen before the scene
  // boots because the builder hands them to the director as it creates it.
  void Boot(bool japanese = false, bool fromTitle = true) {
    h = std::make_unique<HeadlessApp>();
    // Tile marking off: the tutorial marks its ranges all the same.
    MatchOptions::Of(h->app()).Choose(
        {.JapaneseFlg = japanese, .fromtitleFlg = fromTitle, .moveLineFlg = false});
    h->app().RegisterScene(TUTORIAL_SCENE, BuildTutorialScene);
    h->app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    h->app().RegisterScene("MainScene", [](Scene& s) { BuildSoundManager(s); });
    h->app().Boot(TUTORIAL_SCENE);
    h->Step();
    d = FindTutorialSceneDirector(h->app().ActiveScene());
    ASSERT_NE(d, nullptr);
  }

  void Press(ObjectRef button) {
    ASSERT_TRUE(h->PressButton(button)) << (button ? button->name() : "(gone)");
    h->Step();
  }
  // Only walks forward: a page at or below the current one presses nothing. The page must be at
  // most 13, since the right arrow is off there and the count could not rise further.
  void GoToPage(int page) {
    while (d->tutorialPageCount < page) Press(d->buttonTutorialR);
  }

  // x and y are the cell the die starts on, not where it now shows. The grid keeps the first
  // placement, so Die(2, 4) is still black's 1 on page 11, where it stands at (3, 3).
  Object& Die(int x, int y) const { return d->UnitAt(x, y)->object(); }
  Colour TileColour(int x, int y) const {
    return d->tiles[x][y]->GetComponent<MeshRenderer>()->colour;
  }
  // Coloured tiles with the colour they show, board order.
  Cells Marked(Colour c) const {
    Cells out;
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y)
        if (TileColour(x, y) == c) out.push_back({x, y});
    return out;
  }
  // Puts a hand-written list in the order Marked collects tiles, by x and then by y, so the two
  // can be compared with == whatever order the list was written in.
  static Cells Sorted(Cells c) {
    std::sort(c.begin(), c.end(),
              [](GridPos a, GridPos b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return c;
  }
  std::string Title() const { return kit::GetText(d->textDiscriptionTitle); }
  std::string Description() const { return kit::GetText(d->textDiscription); }
  std::vector<std::string> FadeScenes() const {
    std::vector<std::string> out;
    for (const FadeRequest& r : h->app().Fader().History()) out.push_back(r.scene);
    return out;
  }

  std::unique_ptr<HeadlessApp> h;
  TutorialSceneDirector* d = nullptr;
};

TEST_F(TutorialTest, StartsOnPageZeroWithTheBoardPoppingIn) {
  Boot();
  EXPECT_EQ(d->tutorialPageCount, 0);
  EXPECT_FALSE(ArrowOn(d->buttonTutorialL));
  EXPECT_TRUE(ArrowOn(d->buttonTutorialR));
  EXPECT_TRUE(h->LogContains("TutorialPanelInit"));
  EXPECT_EQ(Title(), "[Board and dice]");
  EXPECT_EQ(Description(), "On a 5x5 board, \neach player will use five dice.");
  EXPECT_FLOAT_EQ(kit::TextOf(d->textDiscriptionTitle)->fontSize, 60);
  EXPECT_FLOAT_EQ(kit::TextOf(d->textDiscription)->fontSize, 50);
  ASSERT_EQ(d->allUnits.size(), 10u);
  // Creation order: column by column, white then black.
  for (int i = 0; i < 10; ++i) {
    auto* u = d->allUnits[i]->GetComponent<UnitController>();
    // Two dice per column: index 7, for example, is in column 7 / 2 = 3 and is odd, so it is
    // black's die at (3, 4) with Type 1.
    EXPECT_EQ(u->Pos, (GridPos{i / 2, i % 2 == 0 ? 0 : 4})) << i;
    EXPECT_EQ(u->Type, i % 2) << i;
    EXPECT_FALSE(u->soundFlg);
    EXPECT_EQ(d->allUnits[i]->transform.localScale.x, 0.0f);  // not yet popped in
  }
  h->StepSeconds(0.1f + 0.3f);
  for (const ObjectRef& die : d->allUnits) EXPECT_FLOAT_EQ(die->transform.localScale.x, 0.45f);
  // Each column shows its own face: 5, 4, 1, 3, 2 on both sides.
  const int faces[5] = {5, 4, 1, 3, 2};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(d->UnitAt(x, 0)->GetUnitValue(), faces[x]) << x;
    EXPECT_EQ(d->UnitAt(x, 4)->GetUnitValue(), faces[x]) << x;
  }
  // Page 0 has no demonstration: the board just stands.
  h->StepSeconds(3.0f);
  EXPECT_LE(d->waitTimer, 0.0f);
  EXPECT_TRUE(Marked(TutorialSceneDirector::OWN_RANGE).empty());
}

TEST_F(TutorialTest, ArrowsAndThePageButtonTurnThePages) {
  Boot();
  Press(d->buttonTutorialR);
  EXPECT_EQ(d->tutorialPageCount, 1);
  EXPECT_TRUE(ArrowOn(d->buttonTutorialL));
  EXPECT_TRUE(h->LogContains("clickTutorialR"));
  Press(d->buttonPanel);  // a tap on the page does what the right arrow does
  EXPECT_EQ(d->tutorialPageCount, 2);
  Press(d->buttonTutorialL);
  Press(d->buttonTutorialL);
  EXPECT_EQ(d->tutorialPageCount, 0);
  EXPECT_TRUE(h->LogContains("clickTutorialL"));
  EXPECT_FALSE(ArrowOn(d->buttonTutorialL));
  EXPECT_FALSE(h->PressButton(d->buttonTutorialL));

  GoToPage(13);
  EXPECT_EQ(kit::GetText(d->textTap), "TAP TO TITLE");
  EXPECT_FALSE(ArrowOn(d->buttonTutorialR));
  EXPECT_TRUE(ArrowOn(d->buttonTutorialL));
  Press(d->buttonTutorialL);
  EXPECT_EQ(d->tutorialPageCount, 12);
  EXPECT_EQ(kit::GetText(d->textTap), "TAP TO NEXT");
  EXPECT_TRUE(ArrowOn(d->buttonTutorialL));
  EXPECT_TRUE(ArrowOn(d->buttonTutorialR));
  // Reaching the last page and turning back leaves nothing saved; the flag is written when the
  // tutorial ends from that page.
  EXPECT_FALSE(h->app().Save().HasKey("TutorialFlg"));
}

TEST_F(TutorialTest, LeavingTheLastPageSavesAndGoesWhereTheTutorialCameFrom) {
  struct Case {
    bool fromTitle;
    std::string hint;
    std::string next;
  };
  for (const Case& c : std::vector<Case>{{true, "TAP TO TITLE", "TitleScene"},
                                         {false, "TAP TO GAME", "MainScene"}}) {
    Boot(false, c.fromTitle);
    GoToPage(13);
    EXPECT_EQ(kit::GetText(d->textTap), c.hint);
    EXPECT_FALSE(h->app().Save().HasKey("TutorialFlg"));
    const std::size_t soundsBefore = h->backend().audio().History().size();
    // The right arrow is off on the last page; a tap on the page ends the tutorial.
    EXPECT_FALSE(h->PressButton(d->buttonTutorialR));
    Press(d->buttonPanel);
    EXPECT_TRUE(d->endFlg);
    EXPECT_TRUE(h->app().Save().HasKey("TutorialFlg"));
    // The default passed here is true, so a false result can only be the stored value.
    EXPECT_FALSE(h->app().Save().LoadBool("TutorialFlg", true));
    EXPECT_EQ(FadeScenes(), std::vector<std::string>{c.next});
    ASSERT_EQ(h->backend().audio().History().size(), soundsBefore + 1);
    EXPECT_EQ(h->backend().audio().History().back().clip, clips::Chime);
    // Further taps do nothing.
    d->ClickTutorialR();
    // The call above goes straight to the director, past the button, so a single fade shows that
    // the director itself ignores taps once the tutorial has ended.
    EXPECT_EQ(FadeScenes().size(), 1u);
    h->StepSeconds(1.0f);
    EXPECT_EQ(h->app().ActiveScene().name(), c.next);
  }
}

// Booted as if from a match, where finishing would lead to MainScene, so the fade to TitleScene
// shows that the back button takes no account of where the tutorial came from.
TEST_F(TutorialTest, BackButtonReturnsToTheTitleWithoutSaving) {
  Boot(false, false);
  GoToPage(5);
  Press(d->buttonTutorialBack);
  EXPECT_EQ(FadeScenes(), std::vector<std::string>{"TitleScene"});
  EXPECT_FALSE(h->app().Save().HasKey("TutorialFlg"));
}

TEST_F(TutorialTest, BackKeyQuits) {
  Boot();
  h->PressBack();
  h->Step();
  EXPECT_FALSE(h->app().IsRunning());
  EXPECT_FALSE(h->app().Save().HasKey("TutorialFlg"));
}

TEST_F(TutorialTest, TextsFollowTheLanguage) {
  Boot(true);
  EXPECT_EQ(Title(), "[ボードとダイス]");
  EXPECT_EQ(Description(), "５×５のボード上で、\nプレイヤーごとに、\n５つのダイスを使います。");
  // The Japanese texts keep the scene's own sizes.
  EXPECT_FLOAT_EQ(kit::TextOf(d->textDiscriptionTitle)->fontSize, 72);
  EXPECT_EQ(kit::TextOf(d->textDiscription)->ResolvedFace(), FontFace::Japanese);
  GoToPage(13);
  EXPECT_EQ(Title(), "[勝敗条件3]");
  EXPECT_EQ(Description(),
            "30ターン経過時、\n・ダイス数の多い方が勝ち。\n・ダイス数が同じ時は後攻の勝ち。");

  Boot(false);
  GoToPage(9);
  EXPECT_EQ(Title(), "[Take the dice]");
  EXPECT_EQ(Description(),
            "If an opponent's dice is located on the destination of your dice's move,\n you can "
            "capture the opponent's dice.");
}

// Where each die stands while a page shows its starting layout.
TEST_F(TutorialTest, StartingLayoutsOfTheEndgamePages) {
  struct Moved {
    GridPos die, at;
  };
  struct Case {
    int page;
    std::vector<Moved> moved;
    Cells hidden;
  };
  const std::vector<Case> cases{
      {8, {{{0, 4}, {0, 2}}, {{3, 0}, {3, 1}}}, {}},
      {11, {{{2, 4}, {3, 3}}}, {}},
      {12, {}, {{0, 4}, {3, 4}, {4, 4}}},
      {13, {}, {{0, 4}, {3, 4}, {4, 4}, {0, 0}, {4, 0}}},
  };
  for (const Case& c : cases) {
    Boot();
    GoToPage(c.page);
    h->StepSeconds(0.5f);  // popped in, before the demonstration starts
    // Half a second is past the pop-in, which takes 0.1 + 0.3 s, and inside the one-second layout.
    // The timer still running shows that no demonstration has moved a die yet.
    ASSERT_GT(d->animationWaitTimer, 0.0f);
    for (int x = 0; x < 5; ++x)
      for (int y : {0, 4}) {
        GridPos at{x, y};
        for (const Moved& m : c.moved)
          if (m.die == GridPos{x, y}) at = m.at;
        const bool hidden =
            std::find(c.hidden.begin(), c.hidden.end(), GridPos{x, y}) != c.hidden.end();
        const Object& die = Die(x, y);
        EXPECT_EQ(die.activeSelf(), !hidden) << "page " << c.page << " die " << x << "," << y;
        // Cells are centred on the world's origin, with board y along z: a die at (3, 1) stands at
        // x = 1, z = -1. Hidden dice are checked too and must be on their own starting cell.
        const Vec3 p = die.Position();
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(at.x - 2))
            << "page " << c.page << " die " << x << "," << y;
        EXPECT_FLOAT_EQ(p.z, static_cast<float>(at.y - 2))
            << "page " << c.page << " die " << x << "," << y;
        EXPECT_FLOAT_EQ(p.y, 0.95f);
        // The grid keeps the initial placement whatever the screen shows.
        EXPECT_EQ(d->UnitAt(x, y)->Pos, (GridPos{x, y}));
      }
  }
}

TEST_F(TutorialTest, RangePagesMarkTheirRangesEvenWithTheMoveLineOff) {
  // White's 3 at (3, 0): the tiles three steps away with at most one turn and a free path. The
  // neighbours in row 0 block a sideways start, so each path goes up first; (1, 1) is one up and
  // two left. (0, 0) is also three steps away but lies along the blocked row.
  const Cells die30{{3, 3}, {4, 2}, {1, 1}, {2, 2}};
  const Cells die14{{1, 0}, {4, 3}, {0, 1}, {3, 2}, {2, 1}};
  // White's 5 at (0, 0). (1, 4) is five steps away as well but is left out: one way is blocked at
  // (1, 0), the other at (0, 4).
  const Cells die00{{2, 3}, {3, 2}, {4, 1}};
  const Cells die10{{1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 3}};
  struct Case {
    int page;
    Cells own, enemy;
  };
  const std::vector<Case> cases{
      {3, die30, {}}, {4, die30, {}}, {5, {}, die14}, {6, die30, {}},  {7, die00, {}},
      {8, {}, {}},    {9, die10, {}}, {10, {}, {}},   {11, die30, {}}, {12, die10, {}},
  };
  // One boot serves all the cases because GoToPage moves forward from page to page, so the table
  // must stay in rising page order.
  Boot();
  ASSERT_FALSE(MatchOptions::Of(h->app()).moveLineFlg);
  for (const Case& c : cases) {
    GoToPage(c.page);
    h->StepSeconds(1.2f);  // the layout stood for its second; the demonstration runs
    ASSERT_GT(d->waitTimer, 0.0f) << c.page;
    EXPECT_EQ(Marked(TutorialSceneDirector::OWN_RANGE), Sorted(c.own)) << "page " << c.page;
    EXPECT_EQ(Marked(TutorialSceneDirector::ENEMY_RANGE), Sorted(c.enemy)) << "page " << c.page;
  }
  // (Page 11's range includes (3, 3), where black's 1 stands in that layout.)
  // When the cycle starts again the marks are gone.
  ASSERT_TRUE(h->StepUntil([&] { return d->waitTimer <= 0; }, 3.0f));
  h->Step();
  EXPECT_GT(d->animationWaitTimer, 0.0f);
  EXPECT_TRUE(Marked(TutorialSceneDirector::OWN_RANGE).empty());
}

TEST_F(TutorialTest, PageOneRollsTheMiddleDiceToOne) {
  Boot();
  GoToPage(1);
  // 2.7 s lies inside the first cycle, which lasts 1 + 3 s on this page, so the dice are read
  // after the roll and before the next layout.
  h->StepSeconds(1.1f + 1.6f);  // layout, then the 1.5 s roll
  for (int x = 0; x < 5; ++x)
    for (int y : {0, 4}) {
      const int v = d->UnitAt(x, y)->GetUnitValue();
      if (x == 2)
        EXPECT_EQ(v, 1);
      else
        EXPECT_TRUE(v >= 2 && v <= 5) << x << "," << y << " shows " << v;
    }
}

TEST_F(TutorialTest, CapturePagesShrinkTheTakenDie) {
  Boot();
  GoToPage(9);
  h->StepSeconds(1.1f + 0.7f);
  EXPECT_FALSE(Die(1, 4).activeSelf());
  // It comes back when the cycle starts again.
  h->StepSeconds(2.0f);
  EXPECT_TRUE(Die(1, 4).activeSelf());
}

TEST_F(TutorialTest, NoDemonstrationPlaysADieSound) {
  Boot();
  for (int page = 0; page < 13; ++page) {
    h->StepSeconds(4.5f);  // a whole cycle of the page
    Press(d->buttonTutorialR);
  }
  h->StepSeconds(4.5f);
  for (const auto& played : h->backend().audio().History())
    EXPECT_TRUE(played.clip != clips::Click && played.clip != clips::Thud &&
                played.clip != clips::Rattle)
        << "clip " << played.clip.id;
}

TEST_F(TutorialTest, LeavingAPageMidDemonstrationStartsTheNextFromAStillBoard) {
  Boot();
  GoToPage(1);
  h->StepSeconds(1.3f);  // the dice are mid-roll
  Press(d->buttonTutorialR);
  // This is still within page 2's one-second layout, before its hops, so a tilted or lifted die
  // could only be left over from page 1's rolls.
  h->StepSeconds(0.9f);  // page 2's layout, after the old rolls would have ended
  for (int x = 0; x < 5; ++x) {
    const Object& die = Die(x, 0);
    EXPECT_EQ(die.transform.localEuler, TutorialSceneDirector::COLUMN_ANGLES[x]) << x;
    EXPECT_FLOAT_EQ(die.Position().y, 0.95f) << x;
  }
}

TEST_F(TutorialTest, DemoDiceFollowTheFaceStyle) {
  struct Case {
    bool dots;
    Material white, black;
  };
  for (const Case& c : {Case{true, Material::DotDiceWhite, Material::DotDiceBlack},
                        Case{false, Material::NumberDiceWhite, Material::NumberDiceBlack}}) {
    // Built by hand because Boot leaves diceTypeFlg out of the options it chooses. The title and
    // match scenes are not registered, as nothing here leaves the tutorial.
    h = std::make_unique<HeadlessApp>();
    MatchOptions::Of(h->app()).Choose({.diceTypeFlg = c.dots});
    h->app().RegisterScene(TUTORIAL_SCENE, BuildTutorialScene);
    h->app().Boot(TUTORIAL_SCENE);
    d = FindTutorialSceneDirector(h->app().ActiveScene());
    ASSERT_NE(d, nullptr);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(Die(x, 0).GetComponentInChildren<MeshRenderer>()->material, c.white) << x;
      EXPECT_EQ(Die(x, 4).GetComponentInChildren<MeshRenderer>()->material, c.black) << x;
    }
  }
}

}  // namespace
}  // namespace pk
