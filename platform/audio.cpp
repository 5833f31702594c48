/*
 * Gives each source one voice on the backend's device, made on Awake or at the first Play of a
 * real clip and released with the source. A volume set earlier is held until then.
 */
#include "platform/audio.hpp"

#include <algorithm>

#include "platform/app.hpp"
#include "platform/backend.hpp"

namespace pk {

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  if (voice_ >= 0 && device_) device_->ReleaseVoice(voice_);
}

void AudioSource::Awake() { EnsureVoice(); }

void AudioSource::EnsureVoice() {
  if (voice_ >= 0) return;
  device_ = &app().backend().Audio();
  voice_ = device_->CreateVoice();
  device_->SetVolume(voice_, volume_);
}

void AudioSource::Play(AudioClip clip) {
  if (!clip) return;
  EnsureVoice();
  last_ = clip;
  device_->Play(voice_, clip);
}

bool AudioSource::IsPlaying() const { return voice_ >= 0 && device_->IsPlaying(voice_); }

void AudioSource::Stop() {
  if (voice_ >= 0) device_->Stop(voice_);
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (voice_ >= 0) device_->SetVolume(voice_, volume_);
}

// Copies the volume alone: each source releases its own voice, so a shared one would be released
// twice.
void AudioSource::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const AudioSource*>(&other)) volume_ = o->volume_;
}

}  // namespace pk
