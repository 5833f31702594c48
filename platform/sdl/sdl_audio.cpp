/*
 * Turns synthesised clips into 16-bit stereo samples and plays them through SDL_mixer, or times
 * them against a clock when no device opened. A voice number is both an index into voices_ and a
 * mixer channel, so the two grow together and released slots are reused rather than erased.
 * Playing a clip or asking its length synthesises it first; each clip is made once and kept until
 * destruction.
 */
#include "platform/sdl/sdl_audio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/synth.hpp"

namespace pk {

SdlAudio::SdlAudio(std::function<void(const std::string&)> log, std::function<double()> clock)
    : clock_(std::move(clock)) {
  std::string why;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
  } else {
    // Kept apart from open_, so the destructor still shuts the subsystem down when only the mixer
    // failed to open.
    sdlAudioInit_ = true;
    // No changes allowed: SDL converts for the device, and our samples stay as made.
    if (Mix_OpenAudioDevice(SYNTH_RATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
      why = Mix_GetError();
    } else {
      open_ = true;
      // Drops the mixer's default channels; CreateVoice adds them back one per voice.
      Mix_AllocateChannels(0);
    }
  }
  if (!open_ && log) log("audio: no audio device (" + why + "), the game runs silently");
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    // Chunks go after their channels are halted and before the mixer closes; the samples in pcm_
    // outlive both, as members.
    for (Mix_Chunk* c : chunks_)
      if (c) Mix_FreeChunk(c);  // QuickLoad chunks do not own their samples
    Mix_CloseAudio();
  }
  if (sdlAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Synthesise(int id) {
  if (made_[id]) return;
  made_[id] = true;
  const std::vector<float> mono = SynthesiseClip(AudioClip{id}, SYNTH_RATE);
  seconds_[id] = static_cast<float>(mono.size()) / static_cast<float>(SYNTH_RATE);
  auto& pcm = pcm_[id];
  pcm.reserve(mono.size() * 2);
  for (float v : mono) {
    // Clamped first, so a loud sample cannot wrap round: 1.5 becomes 32767, -1 becomes -32767, 0.5
    // becomes 16384.
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    pcm.push_back(s);
    pcm.push_back(s);
  }
  // The chunk points straight into pcm, so that vector must not change or reallocate from here on;
  // made_ keeps a second call from refilling it.
  if (open_)
    chunks_[id] = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()),
                                    static_cast<Uint32>(pcm.size() * sizeof(std::int16_t)));
}

bool SdlAudio::SynthesiseNext() {
  for (int id = 1; id <= clips::COUNT; ++id)
    if (!made_[id]) {
      Synthesise(id);
      return true;
    }
  return false;
}

float SdlAudio::ClipSeconds(AudioClip clip) {
  if (clip.id < 1 || clip.id > clips::COUNT) return 0.0f;
  Synthesise(clip.id);
  return seconds_[clip.id];
}

bool SdlAudio::Valid(int voice) const {
  return voice >= 0 && voice < static_cast<int>(voices_.size()) && voices_[voice].live;
}

int SdlAudio::CreateVoice() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.live; });
  if (it == voices_.end()) {
    voices_.emplace_back();
    it = voices_.end() - 1;
    if (open_) Mix_AllocateChannels(static_cast<int>(voices_.size()));
  }
  *it = Voice{};
  it->live = true;
  const int voice = static_cast<int>(it - voices_.begin());
  // A reused channel would otherwise keep the volume of the voice before.
  if (open_) Mix_Volume(voice, MIX_MAX_VOLUME);
  return voice;
}

void SdlAudio::ReleaseVoice(int voice) {
  if (!Valid(voice)) return;
  // Must come before live is cleared, since Stop ignores a voice that is not live.
  Stop(voice);
  voices_[voice].live = false;
}

void SdlAudio::Play(int voice, AudioClip clip) {
  if (!Valid(voice) || clip.id < 1 || clip.id > clips::COUNT) return;
  Synthesise(clip.id);
  if (open_) {
    Mix_HaltChannel(voice);
    Mix_PlayChannel(voice, chunks_[clip.id], 0);
  } else {
    // A 0.5 s clip started at clock 10 reports playing until 10.5.
    voices_[voice].silentEndsAt = clock_() + seconds_[clip.id];
  }
}

void SdlAudio::Stop(int voice) {
  if (!Valid(voice)) return;
  if (open_) Mix_HaltChannel(voice);
  voices_[voice].silentEndsAt = -1;
}

bool SdlAudio::IsPlaying(int voice) const {
  if (!Valid(voice)) return false;
  if (open_) return Mix_Playing(voice) != 0;
  return clock_() < voices_[voice].silentEndsAt;
}

void SdlAudio::SetVolume(int voice, float volume) {
  if (!Valid(voice)) return;
  voices_[voice].volume = std::clamp(volume, 0.0f, 1.0f);
  if (open_)
    Mix_Volume(voice, static_cast<int>(std::lround(voices_[voice].volume * MIX_MAX_VOLUME)));
}

}  // namespace pk
