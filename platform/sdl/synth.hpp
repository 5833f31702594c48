#pragma once
// The game's five sound effects, synthesised at start so that the game ships no sound files.

#include <vector>

#include "platform/audio.hpp"

namespace pk {

constexpr int SYNTH_RATE = 44100;  // samples per second, mono

// The samples of one effect in -1..1 (empty for clips::None or an unknown id). Deterministic:
// the same clip gives the same samples every time.
std::vector<float> SynthesiseClip(AudioClip clip, int sampleRate = SYNTH_RATE);

// Every effect peaks here, 1 dB under full scale: the channels play them at a tenth or less
// (the volume setting), so two at once are far from clipping, and the loudest setting is
// heard on small speakers. The decibel keeps the 16-bit samples clear of the rails.
constexpr float SYNTH_PEAK = 0.8912509f;  // -1 dBFS

}  // namespace pk
