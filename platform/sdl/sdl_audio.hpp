#pragma once
// Effect channels on SDL_mixer: one mixer channel per voice. The five effects are synthesised
// after the first frame, one a frame (SynthesiseNext), or when first played if that comes
// sooner. Without an audio device the channels stay silent but still report playing for the
// clip's length, so the game behaves the same.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.hpp"

struct Mix_Chunk;

namespace pk {

class SdlAudio final : public AudioDevice {
 public:
  // `log` receives the one line that says the game runs silently; `clock` gives seconds.
  SdlAudio(std::function<void(const std::string&)> log, std::function<double()> clock);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  int CreateVoice() override;
  void ReleaseVoice(int voice) override;
  void Play(int voice, AudioClip clip) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  void SetVolume(int voice, float volume) override;

  bool Silent() const { return !open_; }
  float ClipSeconds(AudioClip clip);
  // Synthesises one effect not made yet; false once all are.
  bool SynthesiseNext();

 private:
  struct Voice {
    bool live = false;
    float volume = 1;
    double silentEndsAt = -1;  // silent mode only
  };
  bool Valid(int voice) const;
  void Synthesise(int id);  // unless made already

  std::function<double()> clock_;
  bool open_ = false;
  bool sdlAudioInit_ = false;
  std::array<std::vector<std::int16_t>, clips::COUNT + 1> pcm_{};  // stereo, interleaved
  std::array<float, clips::COUNT + 1> seconds_{};
  std::array<bool, clips::COUNT + 1> made_{};
  std::array<Mix_Chunk*, clips::COUNT + 1> chunks_{};
  std::vector<Voice> voices_;
};

}  // namespace pk
