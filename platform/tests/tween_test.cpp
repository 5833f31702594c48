/*
 * Checks the tween scheduler of a scene by starting tweens on objects, stepping a headless app
 * through fixed frames and reading the objects' values partway and at the end. Most tests use
 * linear easing where a midpoint is checked, so the expected value is plain proportion. Exact
 * comparisons at the end require a tween to land on its target itself, not merely near it. Later
 * tests cover sequences, loops, and the ways a tween can end early without reporting completion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

// 1/100 s frames keep the arithmetic of the checks plain.
class Tweens : public ::testing::Test {
 protected:
  // Options is static because it is called while h is still being constructed. The scene needs no
  // content, since each test creates its own objects.
  Tweens() : h(Options()) {
    h.app().RegisterScene("S", [](Scene&) {});
    h.app().Boot("S");
  }
  static HeadlessOptions Options() {
    HeadlessOptions o;
    o.frameTime = 0.01f;
    return o;
  }
  Scene& scene() { return h.app().ActiveScene(); }
  // Looks up the active scene on every call, so after a scene load it gives the new scene's
  // scheduler.
  TweenScheduler& tw() { return scene().Tweens(); }
  HeadlessApp h;
};

// Halfway through 1 to 5 is 3. The second step runs to 0.55 s, past the end, where x must be
// exactly 5 with no overshoot.
TEST_F(Tweens, MoveAlongOneAxisLeavesTheOthersAndEndsExactly) {
  Object& o = scene().Create("o");
  o.transform.localPosition = {1, 2, 3};
  tw().MoveX(o, 5, 0.5f).SetEase(Ease::Linear);
  h.StepSeconds(0.25f);
  EXPECT_NEAR(o.Position().x, 3, 1e-3);
  EXPECT_EQ(o.Position().y, 2);
  h.StepSeconds(0.3f);
  EXPECT_EQ(o.Position(), (Vec3{5, 2, 3}));
}

// The start angle is reduced to one turn but the target is not. Without the reduction x would run
// from 720 to 450 and stand at 585 halfway, not 225. The final angles stay as given, 450 and 630,
// and are not wrapped.
TEST_F(Tweens, RotationTurnsThroughTheFullDifferenceFromTheAngleTakenInOneTurn) {
  Object& o = scene().Create("die");
  o.transform.localEuler = {720, 0, 90};  // the end of an earlier roll: reads as (0, 0, 90)
  tw().Rotate(o, {450, 0, 630}, 1.0f).SetEase(Ease::Linear);
  h.StepSeconds(0.5f);
  EXPECT_NEAR(o.transform.localEuler.x, 225, 1e-2);  // 0 -> 450, not the short way back
  EXPECT_NEAR(o.transform.localEuler.z, 360, 1e-2);  // 90 -> 630
  h.StepSeconds(0.6f);
  EXPECT_EQ(o.transform.localEuler, (Euler{450, 0, 630}));
}

// Start and end are the same point, so the end position alone would not show a jump. The highest y
// is gathered frame by frame: 0.95 plus the height of 2 gives 2.95. The 160 frames cover 1.6 s, a
// little more than the 1.5 s jump.
TEST_F(Tweens, JumpReturnsToItsEndAfterRisingToItsHeight) {
  Object& o = scene().Create("die");
  o.transform.localPosition = {0, 0.95f, 0};
  float top = 0;
  tw().Jump(o, {0, 0.95f, 0}, 2, 1, 1.5f);
  for (int i = 0; i < 160; ++i) {
    h.Step();
    top = std::max(top, o.Position().y);
  }
  EXPECT_NEAR(top, 2.95f, 0.01f);
  EXPECT_NEAR(o.Position().y, 0.95f, 1e-5);
}

TEST_F(Tweens, ColourFadeAndFieldOfViewReachTheirTargets) {
  Object& img = scene().Create("imageGameset");
  img.AddComponent<Image>().colour = {0, 0, 0, 0};
  Object& txt = scene().Create("textInfo");
  txt.AddComponent<Text>().colour = {1, 1, 1, 0};
  Object& group = scene().Create("interfaceGroup");
  group.AddComponent<CanvasGroup>().alpha = 0;
  Object& cam = scene().Create("cam");
  cam.AddComponent<Camera>().fieldOfView = 60;
  tw().ColourTo(img, {1, 1, 1, 0.6666667f}, 1.5f);
  // The same Fade call works on a Text's alpha and on a CanvasGroup's, depending on what the
  // object carries. This one lasts the whole 2 s stepped below, so it must be on its target by the
  // last frame.
  tw().Fade(txt, 1, 2);
  tw().Fade(group, 1, 0.3f);
  tw().FieldOfView(cam, 80, 1);
  h.StepSeconds(2.0f);
  EXPECT_EQ(img.GetComponent<Image>()->colour, (Colour{1, 1, 1, 0.6666667f}));
  EXPECT_EQ(txt.GetComponent<Text>()->colour.a, 1);
  EXPECT_EQ(group.GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(cam.GetComponent<Camera>()->fieldOfView, 80);
}

// The shake lasts 0.3 s and the 35 frames cover 0.35 s. The largest offset must be visible, above
// 0.05, yet stay within the strength of 0.5, with a small allowance for rounding.
TEST_F(Tweens, ScaleShakeMovesAndEndsOnTheStartScale) {
  Object& b = scene().Create("button");
  b.transform.localScale = {1, 1, 1};
  tw().ShakeScale(b, 0.3f, 0.5f, 10, 90, true);
  float most = 0;
  for (int i = 0; i < 35; ++i) {
    h.Step();
    most = std::max(most, std::abs(b.transform.localScale.x - 1));
  }
  EXPECT_GT(most, 0.05f);
  EXPECT_LE(most, 0.5f + 1e-4f);
  EXPECT_EQ(b.transform.localScale, (Vec3{1, 1, 1}));
}

// Rapid presses: each shake starts while the last one has the button stretched; the button
// still comes to rest at its own size, whenever the next press lands.
TEST_F(Tweens, AShakeOverARunningShakeEndsOnTheRestScale) {
  Object& b = scene().Create("button");
  b.transform.localScale = {1.2f, 1.2f, 1};  // a highlighted level button keeps its 1.2
  // A gap of 0 starts two shakes in the same frame. After the last press 17 frames pass, 0.17 s of
  // 0.3 s, so that shake is still running. If a new shake took the stretched scale as its rest
  // size, the button would drift from 1.2 with each press.
  for (const int framesApart : {0, 1, 4, 9, 17}) {
    tw().ShakeScale(b, 0.3f, 0.5f, 10, 90, true);
    h.Step(framesApart);
  }
  EXPECT_NE(b.transform.localScale, (Vec3{1.2f, 1.2f, 1}));  // still shaking
  h.StepSeconds(0.35f);
  EXPECT_EQ(b.transform.localScale, (Vec3{1.2f, 1.2f, 1}));
  // Shakes that were overtaken must not linger in the scheduler either.
  EXPECT_EQ(tw().PlayingCount(), 0u);
}

TEST_F(Tweens, SequenceAppendsJoinsWaitsAndCallsBackInOrder) {
  Object& o = scene().Create("die");
  std::vector<std::string> log;
  Sequence sq = tw().NewSequence();
  sq.Append(
        tw().MoveZ(o, 2, 0.2f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("z done"); }))
      .Append(tw().MoveX(o, 3, 0.3f).SetEase(Ease::Linear))
      .Join(tw().Scale(o, 2, 0.3f).SetEase(Ease::Linear))
      .AppendInterval(0.1f)
      .AppendCallback([&] { log.push_back("callback"); })
      .OnComplete([&] { log.push_back("sequence done"); });
  // Join runs beside the tween appended before it and adds no time here: 0.2 + 0.3 + 0.1 = 0.6. So
  // z runs from 0 to 0.2 s, x and scale from 0.2 to 0.5 s, and the wait ends at 0.6 s.
  EXPECT_NEAR(sq.Duration(), 0.6f, 1e-6);
  h.StepSeconds(0.1f);
  EXPECT_NEAR(o.Position().z, 1, 1e-3);  // z first
  EXPECT_EQ(o.Position().x, 0);
  h.StepSeconds(0.25f);  // 0.35 s: z done, x and scale halfway
  EXPECT_EQ(o.Position().z, 2);
  EXPECT_NEAR(o.Position().x, 1.5f, 1e-3);
  EXPECT_NEAR(o.transform.localScale.x, 1.5f, 1e-3);
  EXPECT_EQ(log, (std::vector<std::string>{"z done"}));
  h.StepSeconds(0.2f);  // 0.55 s: in the interval
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(sq.IsValid());
  h.StepSeconds(0.06f);
  EXPECT_EQ(log, (std::vector<std::string>{"z done", "callback", "sequence done"}));
  // The handle can still be asked after the sequence has ended: it is complete, but no longer
  // valid.
  EXPECT_TRUE(sq.IsComplete());
  EXPECT_FALSE(sq.IsValid());
}

TEST_F(Tweens, YoyoGoesBackAndForthEndlessly) {
  Object& arrow = scene().Create("arrow");
  arrow.transform.localScale = {0.9f, 0.9f, 1};
  Tween t = tw().Scale(arrow, Vec3{1.1f, 1.1f, 1}, 0.5f)
                .SetEase(Ease::Linear)
                .SetLoops(-1, LoopType::Yoyo);
  h.StepSeconds(0.5f);
  EXPECT_NEAR(arrow.transform.localScale.x, 1.1f, 1e-3);
  h.StepSeconds(0.25f);
  EXPECT_NEAR(arrow.transform.localScale.x, 1.0f, 1e-3);
  h.StepSeconds(0.25f);
  EXPECT_NEAR(arrow.transform.localScale.x, 0.9f, 1e-3);
  // This brings the total to 11 s, or 22 legs of 0.5 s, so the scale is back at its start value.
  h.StepSeconds(10.0f);
  EXPECT_TRUE(t.IsValid());
  EXPECT_NEAR(arrow.transform.localScale.x, 0.9f, 1e-3);  // 10.5 s: an even number of halves
}

// Each cycle starts where the last one ended: y is 405 after 3 s, 607.5 after 4.5 s and 810 after
// 6 s. The angle keeps growing past 360 instead of being wrapped.
TEST_F(Tweens, IncrementalLoopAddsTheSameTurnEachCycle) {
  Object& die = scene().Create("animationDiceWhite");
  tw().Rotate(die, {45, 405, 45}, 3).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  h.StepSeconds(3.0f);
  EXPECT_NEAR(die.transform.localEuler.y, 405, 0.01);
  h.StepSeconds(1.5f);
  EXPECT_NEAR(die.transform.localEuler.y, 405 + 202.5, 0.05);
  h.StepSeconds(1.5f);
  EXPECT_NEAR(die.transform.localEuler.y, 810, 0.05);
  EXPECT_NEAR(die.transform.localEuler.x, 90, 0.05);
}

// Three cycles of 0.2 s take 0.6 s. At 0.3 s the second is halfway, and by 0.7 s the tween rests
// at 1. The completion handler runs once for the whole tween, not once a cycle.
TEST_F(Tweens, LoopCountRestartsAndThenCompletesOnce) {
  Object& o = scene().Create("o");
  int done = 0;
  tw().MoveX(o, 1, 0.2f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart).OnComplete([&] {
    ++done;
  });
  h.StepSeconds(0.3f);
  EXPECT_NEAR(o.Position().x, 0.5f, 1e-3);
  h.StepSeconds(0.4f);
  EXPECT_EQ(o.Position().x, 1);
  EXPECT_EQ(done, 1);
}

// The sequence is linked to the object it moves, the fade to an object other than its target. The
// label outlives the director, so its alpha can still be read to show that the fade stopped
// partway.
TEST_F(Tweens, DestroyingTheLinkedObjectKillsWithoutCompletion) {
  Object& die = scene().Create("die");
  Object& director = scene().Create("director");
  Object& label = scene().Create("label");
  label.AddComponent<Text>();
  int completions = 0;
  Sequence sq = tw().NewSequence();
  sq.Append(tw().MoveX(die, 3, 0.5f)).SetLink(die).OnComplete([&] { ++completions; });
  Tween fade = tw().Fade(label, 0, 1).SetLink(director).OnComplete([&] { ++completions; });
  h.StepSeconds(0.1f);
  h.app().Destroy(die);
  h.app().Destroy(director);
  h.Step();
  EXPECT_FALSE(sq.IsValid());
  EXPECT_FALSE(fade.IsValid());
  h.StepSeconds(2.0f);
  EXPECT_EQ(completions, 0);
  // A killed sequence is invalid like a finished one; IsComplete tells the two apart.
  EXPECT_FALSE(sq.IsComplete());
  EXPECT_LT(label.GetComponent<Text>()->colour.a, 1);
  EXPECT_GT(label.GetComponent<Text>()->colour.a, 0);  // stopped where it was
}

// Kill leaves the object where it was, short of the target. The second tween is still running when
// the scene is replaced, and its handler must stay silent although the clock runs on past its
// duration.
TEST_F(Tweens, KillStopsWithoutCompletionAndSceneUnloadKillsEverything) {
  Object& o = scene().Create("o");
  int completions = 0;
  Tween t = tw().MoveX(o, 1, 0.5f).OnComplete([&] { ++completions; });
  h.Step();
  t.Kill();
  h.StepSeconds(1.0f);
  EXPECT_EQ(completions, 0);
  EXPECT_LT(o.Position().x, 1);
  Object& p = scene().Create("p");
  tw().MoveX(p, 1, 0.5f).OnComplete([&] { ++completions; });
  h.app().RegisterScene("T", [](Scene&) {});
  h.app().LoadScene("T");
  h.StepSeconds(1.0f);
  EXPECT_EQ(completions, 0);
}

TEST_F(Tweens, ACompletionCanStartTheNextTweenAndDestroyItsTarget) {
  // The capture: shrink to nothing, then destroy the die when the shrink ends.
  Object& captured = scene().Create("DiceBlack");
  ObjectRef ref = captured;
  // The handler holds ref by value and destroys the tween's own target while the tween is
  // completing, so the scheduler must cope with losing the object at that moment. The checks at
  // 0.49 s and 0.51 s bracket the end, and ref turns false once the die is gone.
  tw().Scale(captured, 0, 0.5f).OnComplete([&, ref] { h.app().Destroy(ref); });
  h.StepSeconds(0.49f);
  EXPECT_TRUE(ref);
  h.StepSeconds(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(tw().PlayingCount(), 0u);
}

}  // namespace
}  // namespace pk
