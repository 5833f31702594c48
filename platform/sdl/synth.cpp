#include "platform/sdl/synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace pk {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// A small fixed noise source, so every start sounds the same.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed) {}
  float Next() {  // -1..1
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
  }

 private:
  std::uint32_t s_;
};

// Two-pole resonator: rings at `freq` for a tap of noise, like a hard body being struck.
class Resonator {
 public:
  Resonator(float freq, float decaySeconds, float rate) {
    const float r = std::exp(-1.0f / (decaySeconds * rate));
    a1_ = 2.0f * r * std::cos(TWO_PI * freq / rate);
    a2_ = -r * r;
    gain_ = 1.0f - r;
  }
  float Step(float in) {
    const float y = gain_ * in + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float a1_, a2_, gain_, y1_ = 0, y2_ = 0;
};

std::vector<float> Buffer(float seconds, int rate) {
  return std::vector<float>(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
}

float Time(std::size_t i, int rate) { return static_cast<float>(i) / static_cast<float>(rate); }

// Ramps both ends so no clip starts or stops with a pop (the end over `release` seconds, on a
// cosine so a ringing tail dies away rather than being cut), then scales it to SYNTH_PEAK.
void Finish(std::vector<float>& s, int rate, float release = 0.01f) {
  const std::size_t in = std::min(s.size(), static_cast<std::size_t>(rate / 4000));  // 0.25 ms
  const std::size_t out =
      std::min(s.size(), static_cast<std::size_t>(release * static_cast<float>(rate)));
  for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (std::size_t i = 0; i < out; ++i)
    s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> *
                                                  static_cast<float>(i) / static_cast<float>(out));
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak > 0)
    for (float& v : s) v *= SYNTH_PEAK / peak;
}

// Picking a die up or down: a dry wooden tick.
std::vector<float> Click(int rate) {
  auto s = Buffer(0.06f, rate);
  Noise n(7);
  Resonator body(2300, 0.012f, static_cast<float>(rate));
  Resonator low(900, 0.008f, static_cast<float>(rate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i, rate);
    const float tap = t < 0.002f ? n.Next() * (1.0f - t / 0.002f) : 0.0f;
    s[i] = body.Step(tap) + 0.6f * low.Step(tap) + 0.15f * tap * std::exp(-t / 0.001f);
  }
  Finish(s, rate);
  return s;
}

// A die landing on the board: a soft, low knock. The body falls from 200 Hz to a little above
// 100 and a wooden knock rings near 400 Hz, so laptop and phone speakers still play it;
// nothing in it is bright.
std::vector<float> Thud(int rate) {
  auto s = Buffer(0.2f, rate);
  Noise n(11);
  const float rf = static_cast<float>(rate);
  float phase = 0, lp1 = 0, lp2 = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i, rate);
    const float freq = 110.0f + 90.0f * std::exp(-t / 0.025f);  // the pitch falls as it settles
    phase += TWO_PI * freq / rf;
    const float body = std::sin(phase) * std::exp(-t / 0.045f);
    const float knock = std::sin(TWO_PI * 385.0f * t) * std::exp(-t / 0.025f) +
                        0.4f * std::sin(TWO_PI * 690.0f * t) * std::exp(-t / 0.012f);
    lp1 += 0.1f * (n.Next() - lp1);  // dull noise for the contact
    lp2 += 0.1f * (lp1 - lp2);
    const float contact = lp2 * std::exp(-t / 0.005f);
    const float attack = std::min(1.0f, t / 0.0015f);  // soft, not a click
    s[i] = attack * (body + 0.7f * knock + 2.0f * contact);
  }
  Finish(s, rate, 0.03f);
  return s;
}

// A roll: the die tumbling, a run of taps that thins out and softens.
std::vector<float> Rattle(int rate) {
  constexpr float LENGTH = 0.95f;
  auto s = Buffer(LENGTH, rate);
  Noise n(23);
  // Tap times: dense at first, then further apart, as a tumbling die slows down.
  std::vector<float> taps;
  for (float t = 0.01f; t < LENGTH - 0.12f;) {
    taps.push_back(t);
    const float progress = t / LENGTH;
    t += 0.035f + 0.09f * progress * progress + 0.02f * (n.Next() * 0.5f + 0.5f);
  }
  const float rf = static_cast<float>(rate);
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const float t0 = taps[k];
    const float loud = (0.55f + 0.45f * (n.Next() * 0.5f + 0.5f)) * (1.0f - 0.6f * t0 / LENGTH);
    Resonator a(1800.0f + 900.0f * (n.Next() * 0.5f + 0.5f), 0.010f, rf);
    Resonator b(3400.0f + 1200.0f * (n.Next() * 0.5f + 0.5f), 0.006f, rf);
    Resonator c(650.0f + 150.0f * n.Next(), 0.014f, rf);
    const std::size_t start = static_cast<std::size_t>(t0 * rf);
    const std::size_t len = static_cast<std::size_t>(0.08f * rf);
    for (std::size_t i = 0; i < len && start + i < s.size(); ++i) {
      const float t = static_cast<float>(i) / rf;
      const float tap = t < 0.0015f ? n.Next() : 0.0f;
      s[start + i] += loud * (a.Step(tap) + 0.7f * b.Step(tap) + 0.8f * c.Step(tap));
    }
  }
  Finish(s, rate);
  return s;
}

// A menu button: a short rising two-tone blip. The step up glides over a few milliseconds,
// which keeps it from spattering noise across the spectrum.
std::vector<float> Blip(int rate) {
  auto s = Buffer(0.13f, rate);
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i, rate);
    const float step = std::clamp((t - 0.041f) / 0.008f, 0.0f, 1.0f);
    const float freq = 880.0f + 440.0f * step * step * (3.0f - 2.0f * step);
    phase += TWO_PI * freq / static_cast<float>(rate);
    const float env = std::min(1.0f, t / 0.004f) * std::exp(-t / 0.05f);
    s[i] = env * (std::sin(phase) + 0.25f * std::sin(2.0f * phase));
  }
  Finish(s, rate, 0.03f);
  return s;
}

// The end of a match: three bell notes rising (C, E, G), ringing out.
std::vector<float> Chime(int rate) {
  auto s = Buffer(1.8f, rate);
  constexpr float notes[] = {1046.5f, 1318.5f, 1568.0f};
  constexpr float partials[][2] = {{1.0f, 1.0f}, {2.0f, 0.35f}, {2.76f, 0.18f}, {5.4f, 0.06f}};
  for (int k = 0; k < 3; ++k) {
    const float t0 = 0.13f * static_cast<float>(k);
    const float decay = 0.45f + 0.15f * static_cast<float>(k);
    for (std::size_t i = static_cast<std::size_t>(t0 * static_cast<float>(rate)); i < s.size();
         ++i) {
      const float t = Time(i, rate) - t0;
      const float attack = std::min(1.0f, t / 0.003f);
      float v = 0;
      for (const auto& p : partials)
        v += p[1] * std::sin(TWO_PI * notes[k] * p[0] * t) * std::exp(-t * p[0] / decay);
      s[i] += 0.8f * attack * v;
    }
  }
  Finish(s, rate, 0.5f);  // the bells ring on to the end: let them die away
  return s;
}

}  // namespace

std::vector<float> SynthesiseClip(AudioClip clip, int sampleRate) {
  if (clip == clips::Click) return Click(sampleRate);
  if (clip == clips::Thud) return Thud(sampleRate);
  if (clip == clips::Rattle) return Rattle(sampleRate);
  if (clip == clips::Blip) return Blip(sampleRate);
  if (clip == clips::Chime) return Chime(sampleRate);
  return {};
}

}  // namespace pk
