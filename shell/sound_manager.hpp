#pragma once
// The one sound-effect service of the process: five effects on two channels.

#include <array>

#include "platform/audio.hpp"
#include "platform/object.hpp"

namespace pk {

class App;
class Scene;

class SoundManager : public Component {
 public:
  static constexpr const char* TAG = "SoundManager";
  // Slots of `clips`.
  static constexpr int PICK = 0, PUT = 1, ROLL = 2, BTN = 3, END = 4;

  // The app's sound manager: the one that survives scene loads, once one has started. Before
  // that, and after it has gone, a silent one that has no channels, so no caller need ask.
  static SoundManager& sm(App& app);

  AudioSource* seAudioSource1 = nullptr;
  AudioSource* seAudioSource2 = nullptr;
  std::array<AudioClip, 5> clips{};  // a slot may be empty

  // Keeps one instance across scene loads.
  void Start() override;
  void OnDestroy() override;

  // Volume setting 0..1 (the title's "0".."100"): both channels play at a tenth of it.
  void SeVolume(float value);
  // Plays on the first free channel; with both busy the request is dropped.
  void PlaySe(AudioClip clip);
  void PlayPick() { PlaySe(clips[PICK]); }
  void PlayPut() { PlaySe(clips[PUT]); }
  void PlayRoll() { PlaySe(clips[ROLL]); }
  void PlayBtn() { PlaySe(clips[BTN]); }
  void playEnd() { PlaySe(clips[END]); }

  // The object tagged "SoundManager", or null.
  Object* CheckOtherSoundManager() const;
};

// The sound manager object with its two channels and five effects. Scene builders create it
// first, so it starts before their director.
Object& BuildSoundManager(Scene& scene);

}  // namespace pk
