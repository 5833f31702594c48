/*
 * Checks when the banner routine asks the platform to show or hide the banner, using a headless
 * app on virtual time. Boot starts a scene with a controller and a director that passes its
 * lifecycle calls on to the routine. The tests step to chosen moments, pause, resume, quit or
 * change scene, and compare the recorded banner events with the expected ones.
 */
#include "shell/bunner.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"

namespace pk {
namespace {

// A director that embeds the routine as the title and match directors do.
class BannerDirector : public Component {
 public:
  // With a flag, pause, resume and quit are expected to do nothing until the first banner has
  // shown; with null they act from the start.
  explicit BannerDirector(bool title) : banner(*this, title ? &bannerFlg : nullptr) {}
  bool bannerFlg = false;
  BannerRoutine banner;
  void Start() override { banner.Bunner(); }
  void OnPause() override { banner.OnPause(); }
  void OnResume() override { banner.OnResume(); }
  void OnQuit() override { banner.OnQuit(); }
};

struct Event {
  bool show;
  double at;
};

class BannerTest : public ::testing::Test {
 protected:
  void Boot(bool title) {
    h.app().RegisterScene("S", [title](Scene& s) {
      s.Create("Bunner").AddComponent<BunnerController>();
      s.Create("Director").AddComponent<BannerDirector>(title);
    });
    h.app().RegisterScene("Other", [](Scene&) {});
    h.app().Boot("S");
    director = h.app().ActiveScene().Find("Director")->GetComponent<BannerDirector>();
  }
  // Runs until `t` seconds of virtual time.
  void Until(double t) {
    while (h.backend().MonotonicSeconds() + 1e-9 < t) h.Step();
  }
  // Events as (show, rounded to the frame) for comparing.
  std::vector<Event> Events() {
    std::vector<Event> out;
    for (const auto& e : h.backend().bannerEvents) {
      EXPECT_EQ(e.position, BannerPosition::Bottom);
      out.push_back({e.show, e.at});
    }
    return out;
  }
  void ExpectEvents(const std::vector<Event>& want) {
    const auto got = Events();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].show, want[i].show) << i;
      // The tolerance of two and a half frames allows for steps that land just past the asked
      // time.
      EXPECT_NEAR(got[i].at, want[i].at, 2.5 * h.frameTime()) << i;
    }
  }

  HeadlessApp h;
  BannerDirector* director = nullptr;
};

TEST_F(BannerTest, ControllerRegistersItself) {
  Boot(false);
  ASSERT_NE(BunnerController::bc, nullptr);
  EXPECT_EQ(&BunnerController::bc->object(), h.app().ActiveScene().Find("Bunner"));
}

TEST_F(BannerTest, MatchShowsAfterOneSecondAndHandlesPauseResumeQuit) {
  Boot(false);
  Until(0.5);
  h.Pause();  // destroys even though nothing is shown yet
  Until(0.6);
  h.Resume();  // a new routine: shows 1.0 s later
  Until(3.0);
  h.Pause();
  Until(3.5);
  h.app().Quit();
  h.Step();
  EXPECT_FALSE(h.app().IsRunning());
  // The pause at 0.5 does not cancel the wait begun at start, so that one still shows at 1.0; the
  // resume at 0.6 adds its own show at 1.6.
  ExpectEvents({{false, 0.5}, {true, 1.0}, {true, 1.6}, {false, 3.0}, {false, 3.5}});
}

TEST_F(BannerTest, TitleIgnoresPauseAndResumeUntilTheFirstBannerShowed) {
  Boot(true);
  Until(0.5);
  h.Pause();
  Until(0.6);
  h.Resume();
  Until(1.5);
  EXPECT_TRUE(director->bannerFlg);
  ExpectEvents({{true, 1.0}});
  h.Pause();
  Until(2.0);
  h.Resume();
  Until(3.5);
  h.app().Quit();
  h.Step();
  // Resume at 2.0 plus the one-second wait gives the show at 3.0.
  ExpectEvents({{true, 1.0}, {false, 1.5}, {true, 3.0}, {false, 3.5}});
}

TEST_F(BannerTest, TitleQuitBeforeTheBannerLeavesItAlone) {
  Boot(true);
  Until(0.3);
  h.app().Quit();
  h.Step();
  EXPECT_TRUE(h.backend().bannerEvents.empty());
}

TEST_F(BannerTest, LeavingTheSceneBeforeTheWaitShowsNothing) {
  Boot(false);
  Until(0.5);
  h.app().LoadScene("Other");
  Until(2.0);
  // The wait would have ended at 1.0, so running to 2.0 proves it went with its scene.
  EXPECT_TRUE(h.backend().bannerEvents.empty());
}

}  // namespace
}  // namespace pk
