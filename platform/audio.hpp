#pragma once
// Sound effects: clips are ids the backend knows how to play; channels are components.

#include <string>

#include "platform/object.hpp"

namespace pk {

class AudioDevice;

// An effect sound. Id 0 is no sound.
struct AudioClip {
  int id = 0;
  explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(AudioClip, AudioClip) = default;
};

// The five effects every backend provides (the SDL backend synthesises them at start).
namespace clips {
inline constexpr AudioClip None{0};
inline constexpr AudioClip Click{1};   // short click: picking a die up or down
inline constexpr AudioClip Thud{2};    // soft thud: a die landing
inline constexpr AudioClip Rattle{3};  // rattle: a roll
inline constexpr AudioClip Blip{4};    // button blip
inline constexpr AudioClip Chime{5};   // end chime
inline constexpr int COUNT = 5;
}  // namespace clips

// One effect channel. Play starts the clip once from its beginning (a clip still sounding on
// this channel is cut); IsPlaying is true for the clip's length. An empty clip plays nothing.
class AudioSource final : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  void Play(AudioClip clip);
  bool IsPlaying() const;
  void Stop();
  float volume() const { return volume_; }
  void SetVolume(float v);  // limited to 0..1
  AudioClip LastClip() const { return last_; }

  void Awake() override;
  void CopyStateFrom(const Component& other) override;

 private:
  void EnsureVoice();
  AudioDevice* device_ = nullptr;
  int voice_ = -1;  // the backend's voice, made on Awake (or first use)
  float volume_ = 1;
  AudioClip last_{};
};

}  // namespace pk
