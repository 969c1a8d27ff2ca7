#pragma once
// The game's sound player: one-shot effects and the looping background music, obeying the
// game's sound switch. The first instance survives scene reloads.
#include <string>

#include "engine/core/Component.h"

class SoundMgr : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "SoundMgr"; }
  const char* TypeName() const override { return ClassName(); }

  // The first SoundMgr created; nullptr when there is none.
  static SoundMgr* Instance() { return _instance; }

  // One-shot effect "Sound/" + soundName at `volume`, when the sound switch is on.
  void PlaySound_Path(const std::string& soundName, float volume);

 private:
  static inline SoundMgr* _instance = nullptr;
};
