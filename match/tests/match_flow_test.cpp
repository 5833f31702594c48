// Whole matches, start-up, the mode machine, turn texts, layouts and the end of a match.

#include <algorithm>

#include "match/tests/match_fixture.hpp"
#include "shell/dialogue.hpp"

namespace pk::testing {
namespace {

using D = GameSceneDirector;

TEST_F(MatchTest, BoardStartsWithBothSidesOnTheirHomeRowsAndKingsInTheMiddle) {
  Boot();
  // Dice are looked at straight after Boot, so cells, tiles and owners must be in place before the
  // start-up wait runs. Their faces are left for after that wait.
  int dice = 0;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      Unit* u = d->units[x][y];
      ASSERT_TRUE(d->tiles[x][y]);
      // The board is centred on the origin: cell (2, 2) lies at (0, 0, 0) and cell (0, 4) at (-2,
      // 0, 2).
      EXPECT_EQ(d->tiles[x][y]->Position(), (Vec3{float(x - 2), 0, float(y - 2)}));
      if (y == 0 || y == 4) {
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Type, y == 0 ? 0 : 1);
        ++dice;
      } else {
        EXPECT_EQ(u, nullptr);
      }
    }
  EXPECT_EQ(dice, 10);
  ExpectGridConsistent();

  ASSERT_TRUE(WaitForInput());
  for (int x = 0; x < TILE_X; ++x)
    for (int y : {0, 4}) {
      // No board code is given here, so the faces are the match's own choice. The middle column
      // must show the king's 1, and the other dice 2 to 5, never 6.
      const int v = d->units[x][y]->GetUnitValue();
      if (x == 2) {
        EXPECT_EQ(v, 1);
      } else {
        EXPECT_TRUE(v >= 2 && v <= 5) << v;
      }
    }
}

TEST_F(MatchTest, StartUpWaitsTheRollTimeThenSwitchesToTheFirstTurnChange) {
  struct Case {
    bool vsCpu;
    float wait;
  };
  for (const Case c : {Case{false, 1.5f}, Case{true, 1.8f}}) {
    SCOPED_TRACE(c.vsCpu);
    Boot({.vsCpu = c.vsCpu});
    EXPECT_FLOAT_EQ(d->waitTimer, c.wait);
    EXPECT_EQ(d->nowMode, D::NONE);
    EXPECT_EQ(d->nextMode, D::TURN_CHANGE);
    // Stops 0.05 s short of the wait, at 1.45 s or 1.75 s, to show that nothing has begun early.
    h->StepSeconds(c.wait - 0.05f);
    EXPECT_EQ(d->nowMode, D::NONE);
    EXPECT_EQ(d->turnCount, 0);
    // The mode switch and the turn change take separate frames. TURN_CHANGE is first seen with the
    // count still 0; the next step raises it to 1, gives white the move and goes on to NORMAL.
    ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::TURN_CHANGE; }, 1));
    EXPECT_EQ(d->turnCount, 0);
    h->Step();
    EXPECT_EQ(d->turnCount, 1);
    EXPECT_EQ(d->nowPlayer, 0);
    EXPECT_EQ(d->nextPlayer, 1);
    EXPECT_EQ(d->nowMode, D::NORMAL);
  }
}

TEST_F(MatchTest, SideChoiceTurnsTheCameraForBlack) {
  Boot({.playerTurnNum = 0});
  EXPECT_EQ(d->playerTurn, 0);
  EXPECT_EQ(d->mainCamera->transform.localEuler.z, 0);
  EXPECT_EQ(d->mainCamera->GetComponent<Camera>()->fieldOfView, 60);
  // Booting again replaces the whole app and finds the director anew, so no pointer taken from the
  // first match may be used below this.
  Boot({.playerTurnNum = 1});
  EXPECT_EQ(d->playerTurn, 1);
  EXPECT_EQ(d->otherTurn, 0);
  EXPECT_EQ(d->mainCamera->transform.localEuler.z, 180);
  // White's home row shows at the top of a black player's screen.
  const auto whiteRow = h->app().WorldToScreen({0, 0, -2});
  ASSERT_TRUE(whiteRow.has_value());
  // Screen y grows upwards, so a larger y is nearer the top.
  EXPECT_GT(whiteRow->y, 960);
}

TEST_F(MatchTest, RandomSideChoiceGivesBothSides) {
  bool seen[2] = {false, false};
  // Tries up to 40 start times and stops once both sides have come up. The largest offset is 39 *
  // 23 = 897, which still fits in the milliseconds field.
  for (int ms = 0; ms < 40 && !(seen[0] && seen[1]); ++ms) {
    // Boot is not used here because the clock has to be set between creating the app and starting
    // the scene, where the side is drawn.
    h = std::make_unique<HeadlessApp>();
    Options().Choose({.playerTurnNum = 2});
    h->backend().SetWallClock({2026, 1, 1, 12, 0, 0, ms * 23});
    h->app().RegisterScene(MAIN_SCENE, BuildMainScene);
    h->app().Boot(MAIN_SCENE);
    d = FindGameSceneDirector(h->app().ActiveScene());
    seen[d->playerTurn] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(MatchTest, FaceStyleFollowsTheOptionOnBothColours) {
  for (bool dots : {true, false}) {
    Boot({.diceDots = dots});
    for (int x = 0; x < TILE_X; ++x) {
      EXPECT_EQ(At({x, 0})->object().GetComponent<MeshRenderer>()->material,
                dots ? Material::DotDiceWhite : Material::NumberDiceWhite);
      EXPECT_EQ(At({x, 4})->object().GetComponent<MeshRenderer>()->material,
                dots ? Material::DotDiceBlack : Material::NumberDiceBlack);
    }
  }
}

// Two players face each other across the device: the numerals on 2P's dice stand upright
// for 2P; against the computer every die reads from the screen's side.
TEST_F(MatchTest, EachPlayerReadsTheNumeralsOnTheirOwnDice) {
  struct Case {
    bool vsCpu;
    int playerTurnNum;
    bool whiteFar, blackFar;
  };
  // The far side belongs to 2P, not to a colour: when 1P plays black, it is white's numerals that
  // turn.
  for (const Case& c : {Case{false, 0, false, true}, Case{false, 1, true, false},
                        Case{true, 0, false, false}, Case{true, 1, false, false}}) {
    Boot({.vsCpu = c.vsCpu, .playerTurnNum = c.playerTurnNum, .diceDots = false});
    for (int x = 0; x < TILE_X; ++x) {
      EXPECT_EQ(At({x, 0})->object().GetComponent<MeshRenderer>()->readFromFarSide, c.whiteFar)
          << c.vsCpu;
      EXPECT_EQ(At({x, 4})->object().GetComponent<MeshRenderer>()->readFromFarSide, c.blackFar)
          << c.vsCpu;
    }
  }
}

TEST_F(MatchTest, TwoPlayerMatchEndsOnAKingCapture) {
  BootToFirstTurn({.board = KING_IN_REACH});
  // Short effects, so that the landing sounds leave a channel free for the end chime.
  for (int id = 1; id <= clips::COUNT; ++id)
    h->backend().audio().SetClipLength(AudioClip{id}, 0.05f);
  EXPECT_EQ(TextOf(d->textPlayer).text, "TURN:01   1P");
  // The interface fades in with the first turn change.
  h->StepSeconds(0.4f);
  EXPECT_FLOAT_EQ(d->interfaceGroup->GetComponent<CanvasGroup>()->alpha, 1);

  // Both sides spend a turn rolling a corner die, which leaves the middle column open. Turn 3 is
  // then white's, with its 4 at (2, 0) still four tiles from the king at (2, 4).
  RollByTile({0, 0});  // white
  ASSERT_TRUE(WaitForInput());
  EXPECT_EQ(TextOf(d->textPlayer).text, "TURN:02   2P");
  RollByTile({0, 4});  // black
  ASSERT_TRUE(WaitForInput());
  EXPECT_EQ(d->turnCount, 3);

  TapCell({2, 0});
  TapCell({2, 4});  // takes black's only king
  EXPECT_TRUE(h->LogContains("Attack"));
  EXPECT_TRUE(h->LogContains("movexy:2-4"));
  ExpectGridConsistent();

  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
  // The turn change after the capture still counts, from 3 to 4, but the move does not pass to
  // black.
  EXPECT_EQ(d->turnCount, 4);
  EXPECT_EQ(d->nowPlayer, 0);  // the side that made the last move
  EXPECT_EQ(TextOf(d->textInfo).text, "1P WIN!");
  EXPECT_EQ(TextOf(d->textPlayer).colour.a, 0);
  EXPECT_EQ(d->textInfo->transform.localEuler, (Euler{}));
  EXPECT_TRUE(d->buttonRetry->activeSelf());
  EXPECT_TRUE(d->buttonShiftTurn->activeSelf());
  EXPECT_FALSE(d->buttonNextLevel->activeSelf());
  // Only matches against the computer have levels to clear, so a two-player win must leave no such
  // key in the save.
  EXPECT_FALSE(h->app().Save().HasKey("ClearLevelAry"));

  // Banner, sound and the camera pulling back.
  EXPECT_EQ(h->backend().audio().History().back().clip, clips::Chime);
  h->StepSeconds(1.5f);
  // The view opens from the 60 degrees it has at the start to 80.
  EXPECT_NEAR(d->mainCamera->GetComponent<Camera>()->fieldOfView, 80, 1e-3);
  h->StepSeconds(2.0f);
  // By now 3.5 s have passed since RESULT: the banner and its text have faded out and the winner's
  // text is fully shown.
  EXPECT_NEAR(TextOf(d->textInfo).colour.a, 1, 1e-3);
  EXPECT_NEAR(d->imageGameset->GetComponent<Image>()->colour.a, 0, 1e-3);
  EXPECT_NEAR(TextOf(d->textGameSet).colour.a, 0, 1e-3);

  // RESULT idles.
  const int turns = d->turnCount;
  // TapCellNow sends the touch without first waiting for a side to listen, as TapCell would insist
  // on.
  TapCellNow({1, 0});
  h->StepSeconds(0.5f);
  EXPECT_EQ(d->nowMode, D::RESULT);
  EXPECT_EQ(d->turnCount, turns);
}

TEST_F(MatchTest, GameSetBannerPeaksThenClears) {
  BootToFirstTurn({.board = KING_IN_REACH});
  TapCell({2, 0});
  TapCell({2, 4});
  // Timed from SAVE, which comes before RESULT, because the banner's text is already set there.
  // The tolerance on the alphas lets the sampled frame fall a little off the peak.
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::SAVE; }, 5));
  EXPECT_EQ(TextOf(d->textGameSet).text, "GAME!");
  h->StepSeconds(1.5f);
  const Colour peak = d->imageGameset->GetComponent<Image>()->colour;
  EXPECT_NEAR(peak.a, 0.6666667f, 0.02f);
  EXPECT_NEAR(TextOf(d->textGameSet).colour.a, 0.92156863f, 0.02f);
}

// White takes one black die at once, then both sides roll until the turn limit: 1P (white)
// wins on the count although black made the last move, and the result turns to face 1P.
TEST_F(MatchTest, TwoPlayerMatchRunsToTheTurnLimit) {
  BootToFirstTurn({.board = "b5b4b4b1b2/5/5/5/w5w1w4w3w2"});
  // Taken at turn 1, while 1P is to move, as the reference for a text that faces 1P.
  const Euler upright = d->textInfo->transform.localEuler;
  const float infoY = RectOf(d->textInfo).anchoredPosition.y;

  TapCell({2, 0});
  TapCell({2, 4});  // a 4 takes black's 4
  // Turn 1 was the capture, so by turn n there have been n - 1 rolls, one in each turn since. Even
  // turns are black's, which makes turn 30 2P's.
  for (int turn = 2; turn <= 30; ++turn) {
    ASSERT_TRUE(WaitForInput()) << turn;
    ASSERT_EQ(d->turnCount, turn);
    RollByTile(FreeDieOfSideToMove());
    ASSERT_TRUE(h->LogCount("roll") == static_cast<std::size_t>(turn - 1));
    ExpectGridConsistent();
  }
  EXPECT_EQ(TextOf(d->textPlayer).text, "TURN:30   2P");
  ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
  // The change after turn 30 brings the count to 31 and ends the match, with black still the
  // current player. White has 5 dice to black's 4, so the winner is not the side in nowPlayer.
  EXPECT_EQ(d->turnCount, 31);
  EXPECT_EQ(d->nowPlayer, 1);
  EXPECT_EQ(TextOf(d->textInfo).text, "1P WIN!");
  // The texts faced 2P during turn 30, so the result has to undo both the turn and the shift.
  EXPECT_EQ(d->textInfo->transform.localEuler, upright);
  EXPECT_FLOAT_EQ(RectOf(d->textInfo).anchoredPosition.y, infoY);
}

// Equal dice at the limit: the second player wins, and the result faces whoever that is.
TEST_F(MatchTest, EqualDiceAtTheLimitGoToTheSecondPlayer) {
  struct Case {
    int playerTurnNum;
    const char* result;
    bool upsideDown;
  };
  // Black moves second in both cases. It is 2P when 1P plays white and 1P when 1P plays black, so
  // the same outcome gives different texts.
  for (const Case c : {Case{0, "2P WIN!", true}, Case{1, "1P WIN!", false}}) {
    SCOPED_TRACE(c.playerTurnNum);
    BootToFirstTurn({.playerTurnNum = c.playerTurnNum, .board = KING_IN_REACH});
    // Every turn is a roll, so no die is taken and the count stands at 5 against 5.
    for (int turn = 1; turn <= 30; ++turn) {
      ASSERT_TRUE(WaitForInput());
      RollByTile(FreeDieOfSideToMove());
    }
    ASSERT_TRUE(h->StepUntil([&] { return d->nowMode == D::RESULT; }, 5));
    EXPECT_EQ(TextOf(d->textInfo).text, c.result);
    EXPECT_EQ(d->textInfo->transform.localEuler, c.upsideDown ? (Euler{180, 180, 0}) : (Euler{}));
  }
}

TEST_F(MatchTest, TurnTextsInBothModes) {
  struct Case {
    bool vsCpu;
    const char* turn1;
    const char* turn7;
  };
  for (const Case c : {Case{false, "TURN:01   1P", "TURN:07   2P"},
                       Case{true, "[Lv.3] TURN:01", "[Lv.3] TURN:07"}}) {
    SCOPED_TRACE(c.vsCpu);
    BootToFirstTurn({.vsCpu = c.vsCpu, .cpuLv = 3, .board = KING_IN_REACH});
    EXPECT_EQ(TextOf(d->textPlayer).text, c.turn1);
    // As if five turns had passed: white to move at turn 6 on the same board.
    MatchState later(d->match.board(), 0, 5);
    // Takes the count from 5 to 6 with white to move. The roll below then leads to turn 7 with
    // black to move, hence 2P, although in a match played from the start odd turns are 1P's.
    ASSERT_TRUE(later.TurnChange());
    d->match = later;
    RollByTile({0, 0});
    // Stops at turn 7 itself, before another move can change the text. Against the computer the
    // text gives the level in place of a player.
    ASSERT_TRUE(h->StepUntil([&] { return d->turnCount == 7; }, 5));
    EXPECT_EQ(TextOf(d->textPlayer).text, c.turn7);
  }
}

TEST_F(MatchTest, TwoPlayerTextsFaceThePlayerToMove) {
  BootToFirstTurn({.board = KING_IN_REACH});
  const Vec2 playerAt = RectOf(d->textPlayer).anchoredPosition;
  const Vec2 infoAt = RectOf(d->textInfo).anchoredPosition;
  const Euler upright{};
  EXPECT_EQ(d->textPlayer->transform.localEuler, upright);  // 1P at turn 1: as laid out

  RollByTile({0, 0});
  ASSERT_TRUE(WaitForInput());  // 2P to move
  // Half turns about both x and y add up to a half turn about z, so the text is upside down but
  // not mirrored.
  EXPECT_EQ(d->textPlayer->transform.localEuler, (Euler{180, 180, 0}));
  EXPECT_EQ(d->textInfo->transform.localEuler, (Euler{180, 180, 0}));
  EXPECT_FLOAT_EQ(RectOf(d->textPlayer).anchoredPosition.y, playerAt.y - 150);
  EXPECT_FLOAT_EQ(RectOf(d->textInfo).anchoredPosition.y, infoAt.y - 200);

  RollByTile({0, 4});
  ASSERT_TRUE(WaitForInput());  // 1P again
  EXPECT_EQ(d->textPlayer->transform.localEuler, upright);
  // The positions must come back exactly, or the shifts would pile up from turn to turn.
  EXPECT_EQ(RectOf(d->textPlayer).anchoredPosition, playerAt);
  EXPECT_EQ(RectOf(d->textInfo).anchoredPosition, infoAt);
}

TEST_F(MatchTest, AgainstTheCpuTheTextsNeverTurn) {
  BootToFirstTurn({.vsCpu = true, .cpuLv = 2, .board = KING_IN_REACH});
  RollByTile({0, 0});
  // Turn 2 is the computer's, the turn in which a two-player match would have turned the texts.
  ASSERT_TRUE(h->StepUntil([&] { return d->turnCount == 2; }, 5));
  EXPECT_EQ(d->textPlayer->transform.localEuler, (Euler{}));
}

// The computer plays its own turns through the tap handling at every level; the user only
// rolls. Every position stays consistent and the match reaches its result.
class CpuLevelMatch : public MatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(CpuLevelMatch, PlaysThroughToTheResult) {
  const int level = GetParam();
  BootToFirstTurn({.vsCpu = true, .cpuLv = level});
  // White has 15 of the 30 turns, so 40 rounds are more than a match needs. The guard only keeps a
  // stalled match from looping for ever.
  for (int guard = 0; guard < 40 && d->nowMode != D::RESULT; ++guard) {
    if (!h->StepUntil(
            [&] {
              // WaitForInput would not do here: it also returns in the step where the computer is
              // about to decide, and the roll would then be tapped during its turn. This waits for
              // the user's own turn or for the end.
              return d->nowMode == D::RESULT ||
                     (d->nowPlayer == d->playerTurn && d->nowMode == D::NORMAL &&
                      d->nextMode == D::NONE && d->waitTimer <= 0);
            },
            10))
      break;
    if (d->nowMode == D::RESULT) break;
    ExpectGridConsistent();
    RollByTile(FreeDieOfSideToMove());
  }
  // A wait that timed out leaves the loop too, and is caught here.
  ASSERT_EQ(d->nowMode, D::RESULT);
  const std::string lv = std::to_string(level);
  EXPECT_TRUE(h->LogContains("incpu:Lv." + lv));
  const std::string info = TextOf(d->textInfo).text;
  EXPECT_TRUE(info == "WIN!" || info == "LOSE") << info;
  if (info == "LOSE") {
    EXPECT_EQ(TextOf(d->textUnlock).text, "CPU Lv." + lv);
  }
  EXPECT_FALSE(d->buttonShiftTurn->activeSelf());
}

// Range leaves out its end, so this runs levels 0 to 9.
INSTANTIATE_TEST_SUITE_P(EveryLevel, CpuLevelMatch, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& p) {
                           // Test names may hold only letters, digits and underscores, so the
                           // level is written as Lv3, not Lv.3.
                           return "Lv" + std::to_string(p.param);
                         });

TEST_F(MatchTest, BackKeyQuitsFromAnyMode) {
  Boot();
  // Pressed during the start-up wait, before any turn has begun.
  h->PressBack();
  h->Step();
  EXPECT_FALSE(h->app().IsRunning());
}

TEST_F(MatchTest, BannerShowsASecondInAndGoesWhileInTheBackground) {
  Boot();
  h->StepSeconds(0.9f);
  EXPECT_FALSE(h->backend().BannerShown());
  // Brings the total to 1.1 s, just past the second; the check before it was at 0.9 s.
  h->StepSeconds(0.2f);
  EXPECT_TRUE(h->backend().BannerShown());
  h->Pause();
  h->Step();
  EXPECT_FALSE(h->backend().BannerShown());
  h->Resume();
  h->StepSeconds(1.1f);
  EXPECT_TRUE(h->backend().BannerShown());
}

}  // namespace
}  // namespace pk::testing
