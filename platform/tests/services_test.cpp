/*
 * Drives the app's services through a headless backend on a virtual clock, so that fades, sound,
 * input and wall time can be checked without a window or real waiting. The fixture boots a title
 * scene whose button starts a fade to a second scene. The tests then step frames and read back
 * what the app reports or what the backend recorded. Requests such as a press take effect on a
 * later step, so the order of request, step and check matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.hpp"
#include "platform/audio.hpp"
#include "platform/headless/headless.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

class Services : public ::testing::Test {
 protected:
  // Boot runs in the constructor body, after the members have their initial values. The title
  // builder can therefore set button without the nullptr initialiser overwriting it afterwards.
  Services() {
    h.app().RegisterScene("TitleScene", [this](Scene& s) {
      Object& canvas = s.Create("Canvas");
      canvas.AddComponent<Canvas>();
      button = &s.CreateWidget("buttonVSCStart", canvas);
      button->AddComponent<Image>();
      button->AddComponent<Button>().AddListener([this] {
        h.app().FadeToScene("MainScene", {0, 0, 0, 1}, 3);
      });
    });
    h.app().RegisterScene("MainScene", [this](Scene&) { ++mainBuilds; });
    h.app().Boot("TitleScene");
  }
  HeadlessApp h;
  Object* button = nullptr;
  int mainBuilds = 0;
};

TEST_F(Services, FadeCoversLoadsBehindAndUncovers) {
  ASSERT_TRUE(h.app().PressPoint(*button));
  ASSERT_TRUE(h.PressButton(*button));
  h.Step();
  ASSERT_EQ(h.app().Fader().History().size(), 1u);
  const FadeRequest& r = h.app().Fader().History()[0];
  EXPECT_EQ(r.scene, "MainScene");
  EXPECT_EQ(r.colour, (Colour{0, 0, 0, 1}));
  EXPECT_EQ(r.speed, 3);
  // Covering takes 1/3 s, then the load, then as long again to uncover.
  h.StepSeconds(0.3f);
  EXPECT_EQ(h.app().ActiveScene().name(), "TitleScene");
  EXPECT_GT(h.app().Fader().Overlay().a, 0.8f);
  EXPECT_FALSE(h.app().PressPoint(*button));  // the cover takes the pointer
  EXPECT_FALSE(h.PressButton(*button));
  ASSERT_TRUE(h.StepUntil([&] { return h.app().ActiveScene().name() == "MainScene"; }, 0.05f));
  EXPECT_EQ(mainBuilds, 1);
  EXPECT_EQ(h.app().Fader().Overlay().a, 1);  // the load frame is drawn fully covered
  h.StepSeconds(0.34f);
  EXPECT_FALSE(h.app().Fader().IsFading());
  EXPECT_EQ(h.app().Fader().Overlay().a, 0);
}

// The second request differs in scene, colour and speed, so taking any of it would show. One
// second outlasts the 2/3 s that the first fade needs.
TEST_F(Services, ASecondFadeDuringAFadeIsIgnored) {
  h.app().FadeToScene("MainScene", {0, 0, 0, 1}, 3);
  h.app().FadeToScene("TitleScene", {1, 1, 1, 1}, 1);
  EXPECT_EQ(h.app().Fader().History().size(), 1u);
  h.StepSeconds(1.0f);
  EXPECT_EQ(h.app().ActiveScene().name(), "MainScene");
  EXPECT_EQ(mainBuilds, 1);
}

// A volume of 1.5 is clamped to 1. Playing clips::None neither starts the channel nor enters the
// history, hence one entry. The checks at 0.45 s and 0.55 s lie on either side of the 0.5 s clip
// length.
TEST_F(Services, ChannelsReportPlayingForTheClipLengthAndKeepTheirVolume) {
  h.backend().audio().SetClipLength(clips::Rattle, 0.5f);
  Object& sm = h.app().ActiveScene().Create("SoundManager");
  auto& a = sm.AddComponent<AudioSource>();
  auto& b = sm.AddComponent<AudioSource>();
  a.SetVolume(1.5f);
  b.SetVolume(0.1f);
  EXPECT_EQ(a.volume(), 1);
  a.Play(clips::Rattle);
  b.Play(clips::None);
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_FALSE(b.IsPlaying());
  h.StepSeconds(0.45f);
  EXPECT_TRUE(a.IsPlaying());
  h.StepSeconds(0.1f);
  EXPECT_FALSE(a.IsPlaying());
  const auto& played = h.backend().audio().History();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].clip, clips::Rattle);
  EXPECT_NEAR(played[0].volume, 1.0f, 1e-6);
}

TEST_F(Services, BackKeyUrlsBannerLanguageAndLogAreVisibleToTests) {
  h.PressBack();
  h.Step();
  // The key reads as down for a single frame: the next step clears it.
  EXPECT_TRUE(h.app().Input().backKeyDown);
  h.Step();
  EXPECT_FALSE(h.app().Input().backKeyDown);
  h.app().OpenURL("https://example.com/contact/");
  h.app().ShowBanner();
  h.app().DestroyBanner();
  h.app().Log("click tutorial");
  EXPECT_EQ(h.backend().openedUrls, (std::vector<std::string>{"https://example.com/contact/"}));
  ASSERT_EQ(h.backend().bannerEvents.size(), 2u);
  EXPECT_TRUE(h.backend().bannerEvents[0].show);
  EXPECT_EQ(h.backend().bannerEvents[0].position, BannerPosition::Bottom);
  EXPECT_FALSE(h.backend().BannerShown());
  EXPECT_TRUE(h.LogContains("click tutorial"));
  EXPECT_EQ(h.app().SystemLanguage(), "en");
  h.backend().SetLanguage("ja");
  EXPECT_EQ(h.app().SystemLanguage(), "ja");
}

TEST_F(Services, WallClockMovesWithTheVirtualClockAndSeedsTheSharedGenerator) {
  h.backend().SetWallClock({2026, 5, 1, 23, 59, 59, 990});
  // Frames are whole, so 0.02 s takes two of them. The 1023 ms reached carry through second,
  // minute and hour into the next day.
  h.StepSeconds(0.02f);
  const WallTime t = h.app().Now();
  EXPECT_EQ(t.day, 2);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.millisecond, 23);  // 990 + two frames of 16.67 ms
  h.app().random().Seed(static_cast<std::uint32_t>(t.millisecond));
  Random same(static_cast<std::uint32_t>(t.millisecond));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h.app().random().Range(0, 4), same.Range(0, 4));
}

// The safe area is 100 shorter than the screen, so mixing up the two values would fail.
TEST_F(Services, SafeAreaAndScreenSizeAreSettable) {
  h.backend().SetScreen({1000, 2000});
  h.backend().SetSafeArea({0, 0, 1000, 1900});
  EXPECT_EQ(h.app().ScreenSize(), (Vec2{1000, 2000}));
  EXPECT_EQ(h.app().SafeArea(), (Rect{0, 0, 1000, 1900}));
}

}  // namespace
}  // namespace pk
