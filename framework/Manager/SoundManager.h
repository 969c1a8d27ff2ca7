#pragma once
// The framework's sound player: a background source and an effect source, with its own on/off
// switch kept in the preference store as "SoundOn". Clips are loaded through LoaderManager.
#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

namespace Orvex::Manager {

class SoundManager : public engine::Component {
 public:
  const char* TypeName() const override { return "SoundManager"; }

  // The most recently created player; nullptr when it is gone or none was made.
  static SoundManager* Ince() { return InstanceSlot().Get(); }

  bool CanPlay() const { return _canPlay; }
  // Stores the switch, stops the background source if it plays, writes "SoundOn" (1 or 0)
  // and saves the preference store at once.
  void SetCanPlay(bool canPlay);

  void PlayBackground(std::string_view clipResName, bool loop);
  void PlayEffect(std::string_view clipResName, bool loop);
  // Nothing when the switch is off; otherwise stops `source` if it plays, loads the clip at
  // `clipResName` (kept loaded) and plays it at `volume`. A missing clip plays nothing.
  void PlayClip(engine::audio::AudioSource* source, std::string_view clipResName, float volume, bool loop);
  void StopBackground();
  void StopEffect();
  // Stops `source` if it plays.
  void StopClip(engine::audio::AudioSource* source);

  // Reads the switch ("SoundOn", default 1) and becomes Ince.
  void Awake() override;

  engine::Ref<engine::audio::AudioSource> AudioBackground;
  engine::Ref<engine::audio::AudioSource> AudioEffect;
  float EffectVolume = 1.f;
  float BackgroundVolume = 0.5f;

 private:
  // The instance served (a part of the engine state).
  static engine::Ref<SoundManager>& InstanceSlot() { return engine::EngineState::Value<SoundManager, engine::Ref<SoundManager>>(); }
  bool _canPlay = true;
  std::string _lastAudioBackgroundResName;  // last background asked for; informational
};

}  // namespace Orvex::Manager
