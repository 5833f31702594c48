/*
 * Keeps one live sound manager per app and plays effects on its two channels. Callers go through
 * sm(), which reads a record held in the app's session; Start fills that record and OnDestroy
 * clears it. BuildSoundManager sets the tag by which Start finds a manager from an earlier scene.
 */
#include "shell/sound_manager.hpp"

#include <algorithm>

#include "platform/app.hpp"
#include "platform/scene.hpp"

namespace pk {

namespace {

// The app's sound service: the manager in use, or the silent one.
struct SoundService {
  // Built with null channels, so PlaySe and SeVolume fall through their checks.
  SoundManager silent;
  SoundManager* live = nullptr;
};

}  // namespace

SoundManager& SoundManager::sm(App& app) {
  SoundService& service = app.Session<SoundService>();
  return service.live ? *service.live : service.silent;
}

void SoundManager::Start() {
  SoundManager*& live = app().Session<SoundService>().live;
  Object* found = CheckOtherSoundManager();
  if (found && found != &object()) {
    // A later scene brought its own copy along: the survivor serves.
    app().Destroy(ref());
    live = found->GetComponent<SoundManager>();
    return;
  }
  live = this;
  app().DontDestroyOnLoad(ref());
}

void SoundManager::OnDestroy() {
  SoundManager*& live = app().Session<SoundService>().live;
  // A duplicate destroyed by Start is not the live manager, so its end must leave the survivor
  // registered.
  if (live == this) live = nullptr;
}

void SoundManager::SeVolume(float value) {
  // A setting of 0.5 gives 0.05, and one a hair below zero clamps to 0.
  const float v = std::clamp(value * 0.1f, 0.0f, 1.0f);
  if (seAudioSource1) seAudioSource1->SetVolume(v);
  if (seAudioSource2) seAudioSource2->SetVolume(v);
}

void SoundManager::PlaySe(AudioClip clip) {
  if (!clip) return;
  if (seAudioSource1 && !seAudioSource1->IsPlaying()) {
    seAudioSource1->Play(clip);
  } else if (seAudioSource2 && !seAudioSource2->IsPlaying()) {
    seAudioSource2->Play(clip);
  }
  // Both busy: dropped, never queued.
}

Object* SoundManager::CheckOtherSoundManager() const { return app().FindWithTag(TAG); }

Object& BuildSoundManager(Scene& scene) {
  Object& o = scene.Create("SoundManager");
  o.SetTag(SoundManager::TAG);
  auto& channel1 = o.AddComponent<AudioSource>();
  auto& channel2 = o.AddComponent<AudioSource>();
  auto& manager = o.AddComponent<SoundManager>();
  manager.seAudioSource1 = &channel1;
  manager.seAudioSource2 = &channel2;
  manager.clips = {clips::Click, clips::Thud, clips::Rattle, clips::Blip, clips::Chime};
  return o;
}

}  // namespace pk
