#pragma once
// The game's five sound effects, synthesised at start so that the game ships no sound files.

#include <vector>

#include "platform/audio.hpp"

namespace pk {

constexpr int SYNTH_RATE = 44100;  // samples per second, mono

// The samples of one effect in -1..1 (empty for clips::None or an unknown id). Deterministic:
// the same clip gives the same samples every time.
std::vector<float> SynthesiseClip(AudioClip clip, int sampleRate = SYNTH_RATE);

// Loudest sample the synthesiser lets through: the two effect channels together never clip.
constexpr float SYNTH_PEAK = 0.5f;

}  // namespace pk
