/*
 * Plays background and effect clips on two audio sources behind one stored on/off switch. Awake
 * reads the switch, and both play methods go through PlayClip, which checks it before touching the
 * source.
 */
#include "framework/Manager/SoundManager.h"

#include "engine/core/AudioClip.h"
#include "engine/store/Prefs.h"
#include "framework/Manager/LoaderManager.h"

namespace Orvex::Manager {

namespace {
constexpr const char* kSoundOnKey = "SoundOn";
}

void SoundManager::Awake() {
  InstanceSlot() = this;
  _canPlay = engine::Prefs::GetInt(kSoundOnKey, 1) > 0;
}

void SoundManager::SetCanPlay(bool canPlay) {
  _canPlay = canPlay;
  // Stops the background when switching on as well as off; hearing it again takes a new
  // PlayBackground call.
  StopClip(AudioBackground.Get());
  engine::Prefs::SetInt(kSoundOnKey, canPlay ? 1 : 0);
  engine::Prefs::Save();
}

void SoundManager::PlayBackground(std::string_view clipResName, bool loop) {
  // Recorded before PlayClip checks the switch, so names asked for while sound is off are kept
  // too.
  _lastAudioBackgroundResName = std::string(clipResName);
  PlayClip(AudioBackground.Get(), clipResName, BackgroundVolume, loop);
}

void SoundManager::PlayEffect(std::string_view clipResName, bool loop) {
  PlayClip(AudioEffect.Get(), clipResName, EffectVolume, loop);
}

void SoundManager::PlayClip(engine::audio::AudioSource* source, std::string_view clipResName, float volume,
                            bool loop) {
  if (!_canPlay || source == nullptr) return;
  StopClip(source);
  // Loaded after the stop, so a missing clip leaves the source silent instead of letting the
  // former clip play on.
  std::shared_ptr<engine::AudioClip> clip = LoaderManager::Ins().Load<engine::AudioClip>(clipResName, true);
  if (!clip) return;
  source->SetClip(clip);
  source->SetVolume(volume);
  source->SetLoop(loop);
  source->Play();
}

void SoundManager::StopBackground() { StopClip(AudioBackground.Get()); }
void SoundManager::StopEffect() { StopClip(AudioEffect.Get()); }

void SoundManager::StopClip(engine::audio::AudioSource* source) {
  if (source != nullptr && source->IsPlaying()) source->Stop();
}

}  // namespace Orvex::Manager
