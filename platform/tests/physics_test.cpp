#include <gtest/gtest.h>

#include "platform/headless/headless.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"

namespace pk {
namespace {

// The match's geometry: camera straight above the board, tiles one unit apart, a die on
// tile (2, 0), and a wide background collider underneath.
void BuildBoard(Scene& s) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 10, 0};
  cam.transform.localEuler = {90, 0, 0};
  cam.AddComponent<Camera>().fieldOfView = 60;
  Object& bg = s.Create("BGCol");
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {100, 0.1f, 100};
  bg.AddComponent<BoxCollider>();
  Object& tile = s.CreateTemplate("Tile", [](Object& o) {
    o.transform.localScale = {0.95f, 0.1f, 0.95f};
    o.AddComponent<BoxCollider>();
  });
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y)
      s.Instantiate(tile, {static_cast<float>(x - 2), 0, static_cast<float>(y - 2)}, {})
          .SetName("Tile" + std::to_string(x) + std::to_string(y));
  Object& die = s.Create("DiceWhite");
  die.transform.localPosition = {0, 0.95f, -2};
  die.AddComponent<BoxCollider>();
  die.AddComponent<RigidBody>();
}

class Board : public ::testing::Test {
 protected:
  Board() {
    h.app().RegisterScene("MainScene", BuildBoard);
    h.app().Boot("MainScene");
  }
  HeadlessApp h;
};

TEST_F(Board, RayFromAProjectedTileMeetsDieThenTileThenBackground) {
  const auto p = h.app().WorldToScreen({0, 0.05f, -2});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 540, 0.5);
  EXPECT_LT(p->y, 960);  // white's home row is below the middle
  const auto hits = h.app().RaycastAll(*p);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].name, "DiceWhite");
  EXPECT_EQ(hits[1].name, "Tile20");
  EXPECT_EQ(hits[2].name, "BGCol");
  EXPECT_NEAR(hits[0].point.y, 1.45f, 1e-3);
  EXPECT_NEAR(hits[1].point.y, 0.05f, 1e-3);
  EXPECT_NEAR(hits[1].point.z, -2, 1e-3);
  EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(Board, ProjectionAndRayCastRoundTripOverTheBoard) {
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) {
      const Vec3 top{static_cast<float>(x - 2) + 0.3f, 0.05f, static_cast<float>(y - 2) - 0.2f};
      const auto p = h.app().WorldToScreen(top);
      ASSERT_TRUE(p);
      bool found = false;
      for (const RayHit& hit : h.app().RaycastAll(*p))
        if (hit.name.starts_with("Tile")) {
          EXPECT_EQ(hit.name, "Tile" + std::to_string(x) + std::to_string(y));
          EXPECT_NEAR(hit.point.x, top.x, 1e-3);
          EXPECT_NEAR(hit.point.z, top.z, 1e-3);
          found = true;
          break;
        }
      EXPECT_TRUE(found) << x << "," << y;
    }
}

TEST_F(Board, RollingTheCameraHalfATurnShowsTheBoardTurned) {
  Object* cam = &h.app().MainCamera()->object();
  const Vec2 before = *h.app().WorldToScreen({1, 0, -2});
  cam->transform.localEuler.z = 180;
  const Vec2 after = *h.app().WorldToScreen({1, 0, -2});
  EXPECT_GT(before.x, 540);  // +x to the right for white
  EXPECT_LT(before.y, 960);
  EXPECT_NEAR(after.x, 1080 - before.x, 0.5);
  EXPECT_NEAR(after.y, 1920 - before.y, 0.5);
}

TEST_F(Board, InactiveAndShrunkObjectsAreNotHit) {
  Object* die = h.app().ActiveScene().Find("DiceWhite");
  const Vec2 p = *h.app().WorldToScreen({0, 0.05f, -2});
  die->transform.localScale = {0, 0, 0};
  EXPECT_EQ(h.app().RaycastAll(p).front().name, "Tile20");
  die->transform.localScale = {1, 1, 1};
  die->SetActive(false);
  EXPECT_EQ(h.app().RaycastAll(p).front().name, "Tile20");
}

TEST_F(Board, DynamicBodyFallsToRestHeightAndStops) {
  Object* die = h.app().ActiveScene().Find("DiceWhite");
  auto* rb = die->GetComponent<RigidBody>();
  die->transform.localPosition.y = 3.95f;
  EXPECT_TRUE(rb->IsMoving());
  h.StepSeconds(0.3f);
  const float mid = die->Position().y;
  EXPECT_LT(mid, 3.95f);
  EXPECT_GT(mid, 0.95f);
  h.StepSeconds(1.0f);  // 3 units under gravity take under 0.8 s
  EXPECT_EQ(die->Position().y, 0.95f);
  EXPECT_EQ(rb->velocity, (Vec3{}));
  EXPECT_FALSE(rb->IsMoving());
}

TEST_F(Board, KinematicBodyHangsWhereItIsPut) {
  Object* die = h.app().ActiveScene().Find("DiceWhite");
  auto* rb = die->GetComponent<RigidBody>();
  rb->isKinematic = true;
  die->transform.localPosition.y = 3.95f;
  h.StepSeconds(1.0f);
  EXPECT_EQ(die->Position().y, 3.95f);
  rb->isKinematic = false;
  rb->velocity = {};
  h.StepSeconds(1.0f);
  EXPECT_EQ(die->Position().y, 0.95f);
}

}  // namespace
}  // namespace pk
