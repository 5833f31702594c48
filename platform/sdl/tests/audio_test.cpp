#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>

#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/synth.hpp"

namespace pk::test {
namespace {

struct ClipCase {
  AudioClip clip;
  float minSeconds, maxSeconds;
};

std::string ClipName(AudioClip c) {
  constexpr const char* names[] = {"None", "Click", "Thud", "Rattle", "Blip", "Chime"};
  return names[c.id];
}

class SynthTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SynthTest, ShortCleanAndNeverClipping) {
  const ClipCase c = GetParam();
  const auto s = SynthesiseClip(c.clip);
  const float seconds = static_cast<float>(s.size()) / SYNTH_RATE;
  EXPECT_GE(seconds, c.minSeconds);
  EXPECT_LE(seconds, c.maxSeconds);
  float peak = 0;
  double energy = 0;
  for (float v : s) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::abs(v));
    energy += static_cast<double>(v) * v;
  }
  EXPECT_LE(peak, SYNTH_PEAK + 1e-4f);
  EXPECT_GT(peak, SYNTH_PEAK * 0.99f);                          // it is heard
  EXPECT_GT(energy / static_cast<double>(s.size()), 1e-4);      // not a lone spike
  EXPECT_LT(std::abs(s.front()), 0.01f);                         // no click at the start
  EXPECT_LT(std::abs(s.back()), 0.01f);                          // nor at the end
  EXPECT_EQ(SynthesiseClip(c.clip), s);                          // the same on every start
}

INSTANTIATE_TEST_SUITE_P(FiveEffects, SynthTest,
                         ::testing::Values(ClipCase{clips::Click, 0.02f, 0.1f}, ClipCase{clips::Thud, 0.1f, 0.3f},
                                           ClipCase{clips::Rattle, 0.5f, 1.5f}, ClipCase{clips::Blip, 0.05f, 0.2f},
                                           ClipCase{clips::Chime, 0.8f, 2.5f}),
                         [](const auto& tp) { return ClipName(tp.param.clip); });

TEST(Synth, NoSoundForNoClip) {
  EXPECT_TRUE(SynthesiseClip(clips::None).empty());
  EXPECT_TRUE(SynthesiseClip(AudioClip{99}).empty());
}

TEST(SdlAudioTest, ChannelsPlayOnTheDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<std::string> log;
  SdlAudio audio([&](const std::string& l) { log.push_back(l); }, [] { return 0.0; });
  ASSERT_FALSE(audio.Silent());
  EXPECT_TRUE(log.empty());
  const int a = audio.CreateVoice(), b = audio.CreateVoice();
  EXPECT_NE(a, b);
  audio.Play(a, clips::Chime);
  EXPECT_TRUE(audio.IsPlaying(a));
  EXPECT_FALSE(audio.IsPlaying(b));
  audio.Stop(a);
  EXPECT_FALSE(audio.IsPlaying(a));
  audio.ReleaseVoice(a);
  EXPECT_FALSE(audio.IsPlaying(a));
  audio.Play(a, clips::Click);  // a released voice plays nothing
  EXPECT_FALSE(audio.IsPlaying(a));
  EXPECT_EQ(audio.CreateVoice(), a);  // and is used again
}

TEST(SdlAudioTest, WithoutADeviceTheChannelsStaySilentButKeepTime) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::vector<std::string> log;
  double now = 10;
  {
    SdlAudio audio([&](const std::string& l) { log.push_back(l); }, [&] { return now; });
    EXPECT_TRUE(audio.Silent());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("silently"), std::string::npos) << log[0];
    const int v = audio.CreateVoice();
    audio.Play(v, clips::Rattle);
    EXPECT_TRUE(audio.IsPlaying(v));
    now += audio.ClipSeconds(clips::Rattle) - 0.01;
    EXPECT_TRUE(audio.IsPlaying(v));
    now += 0.02;
    EXPECT_FALSE(audio.IsPlaying(v));
    audio.Play(v, clips::Blip);
    audio.Stop(v);
    EXPECT_FALSE(audio.IsPlaying(v));
  }
  EXPECT_EQ(log.size(), 1u);  // said once
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace pk::test
