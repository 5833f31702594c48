#include "piece/unit_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/random.hpp"
#include "piece/d6.hpp"
#include "platform/headless/headless.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "shell/sound_manager.hpp"

namespace pk {
namespace {

// One die standing on the centre tile, plus the tile three columns right and two rows up.
void BuildDieScene(Scene& s) {
  BuildSoundManager(s);
  s.Create("Tile").transform.localPosition = {0, 0, 0};
  s.Create("Target").transform.localPosition = {3, 0, 2};
  Object& dice = s.CreateTemplate("DiceWhite", [](Object& o) { AddDiePieceParts(o); });
  s.Instantiate(dice, {0, UnitController::PUT_HEIGHT, 0}, {});
}

class DieTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(BuildDieScene); }
  void Boot(const SceneBuilder& build) {
    h.app().RegisterScene("Die", build);
    h.app().Boot("Die");
    h.Step();
    die = h.app().ActiveScene().Find("DiceWhite");
    ASSERT_NE(die, nullptr);
    uc = die->GetComponent<UnitController>();
    ASSERT_NE(uc, nullptr);
    uc->SetUnitType(0);
  }
  std::vector<AudioClip> Played() {
    std::vector<AudioClip> out;
    for (const auto& p : h.backend().audio().History()) out.push_back(p.clip);
    return out;
  }
  bool Resting() const {
    return std::abs(die->Position().y - UnitController::PUT_HEIGHT) < 1e-4f && !uc->rb->IsMoving();
  }

  HeadlessApp h;
  Object* die = nullptr;
  UnitController* uc = nullptr;
};

TEST_F(DieTest, FreshDieShowsFiveAndFindsItsParts) {
  EXPECT_EQ(uc->GetUnitValue(), 5);
  EXPECT_NE(uc->rb, nullptr);
  EXPECT_NE(uc->d6, nullptr);
  uc->RollUnitValueOne(true);
  h.StepSeconds(2.0f);
  ASSERT_EQ(uc->GetUnitValue(), 1);
  uc->SetUnitType(1);
  EXPECT_EQ(uc->Type, 1);
  EXPECT_EQ(die->transform.localEuler, (Euler{0, 0, 0}));
  EXPECT_EQ(uc->GetUnitValue(), 5);
}

TEST_F(DieTest, PutUnitTravelsAlongZThenX) {
  Object* target = h.app().ActiveScene().Find("Target");
  uc->PutUnit(*target, 2, 3, 2);  // a 5 moves 0.5 s: 0.2 s along z, then 0.3 s along x
  EXPECT_NEAR(uc->sq.Duration(), 0.5f, 1e-5f);

  const float frame = h.frameTime();
  float zDoneAt = -1, xStartAt = -1, xDoneAt = -1;
  for (float t = frame; t < 0.8f; t += frame) {
    h.Step();
    const Vec3 p = die->Position();
    if (zDoneAt < 0 && std::abs(p.z - 2) < 1e-4f) zDoneAt = t;
    if (xStartAt < 0 && p.x > 1e-4f) xStartAt = t;
    if (xDoneAt < 0 && std::abs(p.x - 3) < 1e-4f) xDoneAt = t;
  }
  EXPECT_NEAR(zDoneAt, 0.2f, 1.5f * frame);
  EXPECT_GE(xStartAt, zDoneAt - frame);
  EXPECT_NEAR(xDoneAt, 0.5f, 1.5f * frame);
  EXPECT_TRUE(Resting());
  EXPECT_EQ(uc->GetUnitValue(), 5);  // moving never turns the die
}

// In a scene without a camera the line goes straight up: the die is lifted by LIFT_HEIGHT.
TEST_F(DieTest, PickedUpDiePutOnItsOwnTileHangsThenDropsBack) {
  uc->SelectUnit(true);
  EXPECT_NEAR(die->Position().y, UnitController::PUT_HEIGHT + 3, 1e-4f);
  EXPECT_TRUE(uc->rb->isKinematic);
  Object* tile = h.app().ActiveScene().Find("Tile");
  uc->PutUnit(*tile, 0, 0, 0);
  h.StepSeconds(0.45f);  // a 5 hangs for 0.5 s
  EXPECT_NEAR(die->Position().y, UnitController::PUT_HEIGHT + 3, 1e-4f);
  h.StepSeconds(0.1f);
  EXPECT_FALSE(uc->rb->isKinematic);
  ASSERT_TRUE(h.StepUntil([&] { return Resting(); }, 3.0f));
  EXPECT_NEAR(die->Position().x, 0, 1e-4f);
  EXPECT_NEAR(die->Position().z, 0, 1e-4f);
  EXPECT_EQ(uc->GetUnitValue(), 5);
}

// A camera off to one side of the board, looking down, as a layout might place it.
void BuildDieSceneWithCamera(Scene& s) {
  BuildDieScene(s);
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {1.5f, 8, -2.5f};
  cam.transform.localEuler = {90, 0, 0};
  cam.AddComponent<Camera>();
}

class DieLineTest : public DieTest {
 protected:
  void SetUp() override {
    Boot(BuildDieSceneWithCamera);
    cam = h.app().MainCamera()->object().Position();
  }
  // How far `p` stands off the line from the camera through `foot`.
  float OffLine(Vec3 p, Vec3 foot) const {
    const Vec3 along = Normalized(cam - foot);
    const Vec3 d = p - foot;
    return Length(d - along * Dot(d, along));
  }
  // The share of the way from `foot` to the camera that `p` has come.
  float Share(Vec3 p, Vec3 foot) const { return Length(p - foot) / Length(cam - foot); }

  Vec3 cam;
};

// Held up, rolled and put down, the die keeps to the line from the camera through its resting
// place: it comes LIFT_SHARE of the way up, a roll takes it ROLL_JUMP_SHARE further at its top,
// and it lands back on its tile's middle, falling along the line.
TEST_F(DieLineTest, TheLiftTheRollAndTheDropGoAlongTheCamerasLine) {
  const Vec3 rest{0, UnitController::PUT_HEIGHT, 0};
  uc->SelectUnit(true);
  EXPECT_LT(OffLine(die->Position(), rest), 1e-4f);
  EXPECT_NEAR(Share(die->Position(), rest), UnitController::LIFT_SHARE, 1e-4f);
  uc->SelectUnit(false);
  EXPECT_LT(Length(die->Position() - rest), 1e-4f);

  uc->SelectUnit(true);
  uc->RollUnit();
  const Sequence roll = uc->sq;
  float top = 0;
  bool landed = false;
  for (float t = 0; t < 3.0f && !landed; t += h.frameTime()) {
    h.Step();
    const Vec3 p = die->Position();
    EXPECT_LT(OffLine(p, rest), 1e-3f) << t;
    top = std::max(top, Share(p, rest));
    landed = roll.IsComplete() && Resting();
  }
  ASSERT_TRUE(landed);
  EXPECT_NEAR(top, UnitController::LIFT_SHARE + UnitController::ROLL_JUMP_SHARE, 2e-3f);
  EXPECT_LT(Length(die->Position() - rest), 1e-4f);
}

TEST_F(DieLineTest, AHeldDieTravelsOverTheLineOfItsTargetAndDropsAlongItOntoTheTile) {
  uc->SelectUnit(true);
  Object* target = h.app().ActiveScene().Find("Target");
  const Vec3 foot{3, UnitController::PUT_HEIGHT, 2};
  uc->PutUnit(*target, 2, 3, 2);
  const Sequence move = uc->sq;
  ASSERT_TRUE(h.StepUntil([&] { return move.IsComplete(); }, 1.0f));
  EXPECT_TRUE(uc->Dropping());
  ASSERT_TRUE(h.StepUntil(
      [&] {
        EXPECT_LT(OffLine(die->Position(), foot), 1e-3f);
        return Resting();
      },
      2.0f));
  EXPECT_FALSE(uc->Dropping());
  EXPECT_LT(Length(die->Position() - foot), 1e-4f);
  EXPECT_EQ(uc->GetUnitValue(), 5);
}

// The fall takes as long as the straight fall from the same height would: gravity still has
// the height, the line only the rest.
TEST_F(DieLineTest, TheDropAlongTheLineFallsAsFastAsGravityDropsItsHeight) {
  uc->SelectUnit(true);
  const float height = die->Position().y - UnitController::PUT_HEIGHT;
  uc->AfterPut(die->Position());
  float fell = 0;
  ASSERT_TRUE(h.StepUntil(
      [&] {
        fell += h.frameTime();
        return Resting();
      },
      3.0f));
  EXPECT_NEAR(fell, std::sqrt(2 * height / RigidBody::GRAVITY), 3 * h.frameTime());
}

TEST_F(DieTest, RollLandsOnTheDrawnAnglesAndReadsTheirValue) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    const bool pickedUp = seed % 2 == 0;
    if (pickedUp) uc->SelectUnit(true);
    h.app().random().Seed(seed);
    Random copy = h.app().random();
    const Euler expected = RollTarget(copy);

    uc->RollUnit();
    const Sequence roll = uc->sq;
    EXPECT_NEAR(roll.Duration(), UnitController::ROLL_TIME, 1e-5f);
    ASSERT_TRUE(h.StepUntil([&] { return roll.IsComplete(); }, 2.0f));
    EXPECT_EQ(die->transform.localEuler, expected);
    // Visible at once, while a picked-up die is still dropping.
    EXPECT_EQ(uc->GetUnitValue(), FaceValue(expected));
    ASSERT_TRUE(h.StepUntil([&] { return Resting(); }, 3.0f));
    EXPECT_EQ(die->transform.localEuler, expected);
    EXPECT_EQ(uc->GetUnitValue(), FaceValue(expected));
  }
}

TEST_F(DieTest, PlacingRollShowsOneOrTwoToFive) {
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    const bool flg = seed < 4;
    h.app().random().Seed(seed);
    uc->RollUnitValueOne(flg);
    h.StepSeconds(1.6f);
    const int v = uc->GetUnitValue();
    if (flg) {
      EXPECT_EQ(v, 1) << seed;
    } else {
      EXPECT_TRUE(v >= 2 && v <= 5) << seed << ": " << v;
    }
  }
}

TEST_F(DieTest, SoundsOfPickPutAndArrival) {
  uc->SelectUnit(true);
  EXPECT_EQ(Played(), (std::vector<AudioClip>{clips::Click}));
  h.StepSeconds(0.4f);
  uc->SelectUnit(false);  // putting down sounds like picking up
  EXPECT_EQ(Played(), (std::vector<AudioClip>{clips::Click, clips::Click}));
  h.StepSeconds(0.4f);
  uc->PutUnit(*h.app().ActiveScene().Find("Target"), 1, 3, 2);
  h.StepSeconds(0.6f);
  // Arrival: the put, then the pick of the put-down.
  EXPECT_EQ(Played(),
            (std::vector<AudioClip>{clips::Click, clips::Click, clips::Thud, clips::Click}));
  h.StepSeconds(0.4f);
  uc->RollUnit();
  EXPECT_EQ(Played().back(), clips::Rattle);
}

TEST_F(DieTest, SoundSwitchOffKeepsEveryActionSilent) {
  uc->soundFlg = false;
  uc->SelectUnit(true);
  uc->SelectUnit(false);
  uc->SelectEnemyUnit();
  uc->PutUnit(*h.app().ActiveScene().Find("Target"), 0, 3, 2);
  h.StepSeconds(1.0f);
  uc->RollUnit();
  h.StepSeconds(2.0f);
  uc->RollUnitValueOne(false);
  h.StepSeconds(2.0f);
  EXPECT_TRUE(h.backend().audio().History().empty());
}

TEST_F(DieTest, DestroyedDieStopsItsMoveWithoutArriving) {
  uc->PutUnit(*h.app().ActiveScene().Find("Target"), 0, 3, 2);
  const Sequence move = uc->sq;
  h.Step();
  h.app().Destroy(die->ref());
  h.StepSeconds(1.0f);
  EXPECT_FALSE(move.IsComplete());
  EXPECT_EQ(h.app().ActiveScene().Find("DiceWhite"), nullptr);
  // No arrival sounds.
  for (const auto& p : h.backend().audio().History()) EXPECT_NE(p.clip, clips::Thud);
}

}  // namespace
}  // namespace pk
