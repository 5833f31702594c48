/*
 * Checks the synthesised effects as plain sample arrays, then drives SdlAudio's voices. The
 * parameterised test runs for each clip in its suite with that clip's own length limits, and
 * measures level, both ends and spectrum. The SdlAudio tests pick SDL's driver through
 * SDL_AUDIODRIVER, which has to be set before the object is built. The variable belongs to the
 * whole process, so the test with an impossible driver puts dummy back at its end.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/synth.hpp"

namespace pk::test {
namespace {

struct ClipCase {
  AudioClip clip;
  float minSeconds, maxSeconds;
};

// The id indexes the table directly, so the names must stay in id order and the clip must be one
// of these six.
std::string ClipName(AudioClip c) {
  constexpr const char* names[] = {"None", "Click", "Thud", "Rattle", "Blip", "Chime"};
  return names[c.id];
}

// The share of a clip's energy above `hz`, through a second-order high-pass.
double EnergyAbove(const std::vector<float>& s, float hz) {
  // A Butterworth filter, 3 dB down at hz: its Q of 1/sqrt(2) turns the usual sin(w) / 2Q into
  // sin(w) / sqrt(2).
  const double w = 2 * std::numbers::pi * hz / SYNTH_RATE, alpha = std::sin(w) / std::sqrt(2.0),
               c = std::cos(w);
  const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0,
               a2 = (1 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, all = 0, above = 0;
  for (float x : s) {
    const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first; the other way round both delays would hold the newest sample.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    all += static_cast<double>(x) * x;
    above += y * y;
  }
  // A silent clip gives 0 instead of dividing by zero.
  return all > 0 ? above / all : 0;
}

class SynthTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SynthTest, ShortCleanAndAtFullScale) {
  const ClipCase c = GetParam();
  const auto s = SynthesiseClip(c.clip);
  const float seconds = static_cast<float>(s.size()) / SYNTH_RATE;
  EXPECT_GE(seconds, c.minSeconds);
  EXPECT_LE(seconds, c.maxSeconds);
  float peak = 0;
  double energy = 0;
  for (float v : s) {
    // std::max would pass over a NaN and keep the old peak, so each sample is checked before it
    // counts.
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::abs(v));
    energy += static_cast<double>(v) * v;
  }
  EXPECT_NEAR(20 * std::log10(peak), -1.0f, 0.01f);         // 1 dB under full scale
  // One lone peak in the shortest clip allowed, 882 samples, gives 0.794 / 882 = 0.0009 and fails.
  EXPECT_GT(energy / static_cast<double>(s.size()), 1e-3);  // not a lone spike
  EXPECT_LT(std::abs(s.front()), 0.01f);                    // no click at the start
  // Nor at the end: the last 5 ms have died away to 30 dB under the peak, rather than stop.
  const auto tail = s.end() - SYNTH_RATE / 200;
  // The integer division makes the tail 220 samples long.
  const float tailPeak = std::abs(
      *std::max_element(tail, s.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LT(tailPeak, peak * 0.0316f) << 20 * std::log10(tailPeak / peak) << " dB";
  // Small speakers play little under 200 Hz: a third of the energy or more lies above it.
  EXPECT_GT(EnergyAbove(s, 200), 1.0 / 3);
  EXPECT_EQ(SynthesiseClip(c.clip), s);  // the same on every start
}

INSTANTIATE_TEST_SUITE_P(FiveEffects, SynthTest,
                         ::testing::Values(ClipCase{clips::Click, 0.02f, 0.1f},
                                           ClipCase{clips::Thud, 0.1f, 0.3f},
                                           ClipCase{clips::Rattle, 0.5f, 1.5f},
                                           ClipCase{clips::Blip, 0.05f, 0.2f},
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
    // The clock reads now by reference, so the test moves time itself and never waits.
    SdlAudio audio([&](const std::string& l) { log.push_back(l); }, [&] { return now; });
    EXPECT_TRUE(audio.Silent());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("silently"), std::string::npos) << log[0];
    const int v = audio.CreateVoice();
    audio.Play(v, clips::Rattle);
    EXPECT_TRUE(audio.IsPlaying(v));
    // 10 ms before its end the clip still plays; 0.02 s more is 10 ms past it.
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
