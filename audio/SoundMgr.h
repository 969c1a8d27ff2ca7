#pragma once
// The game's sound player: one-shot effects and the looping background music, obeying the
// game's sound switch (UserData::sound). The first instance survives scene reloads; a later
// one (from a reloaded scene) destroys its own node at creation.
#include <array>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

// The effects the game plays by name ("Sound/" + name): the attack, the fall, and the
// settlement's win and loss; button sounds are named by their layouts.
inline constexpr std::array<const char*, 4> kGameSounds = {"So_punch1", "So_fail2", "So_victory", "So_fail"};

class SoundMgr : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "SoundMgr"; }
  const char* TypeName() const override { return ClassName(); }

  // The first SoundMgr created; nullptr when there is none (or it is gone).
  static SoundMgr* Instance() { return InstanceSlot().Get(); }

  // One-shot effect "Sound/" + soundName at `volume` on asource, when the sound switch is on.
  // A missing clip plays nothing (the loader logs it).
  void PlaySound_Path(const std::string& soundName, float volume);
  // ChangeBgVolume(sound switch), then the background music from its start.
  void PlayBg();
  // Background volume 1 when `state`, else 0; looping on.
  void ChangeBgVolume(bool state);
  void StopBg();

  // Becomes Instance and survives loads, or destroys its node when an instance exists.
  void Awake() override;

  engine::Ref<engine::audio::AudioSource> asource;    // effects
  engine::Ref<engine::audio::AudioSource> asourcebg;  // background music (clip set in the layout)

 private:
  // The instance served (a part of the engine state).
  static engine::Ref<SoundMgr>& InstanceSlot() { return engine::EngineState::Value<SoundMgr, engine::Ref<SoundMgr>>(); }
};
