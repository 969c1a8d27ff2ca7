#pragma once
// Warms the resource loader with the game's most frequent sound, once per process: the first
// instance survives scene reloads and preloads; a later one destroys its own node at creation.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

class ResMgr : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "ResMgr"; }
  const char* TypeName() const override { return ClassName(); }

  static ResMgr* Instance() { return InstanceSlot().Get(); }

  void Awake() override;
  // Starts the preload.
  void Start() override;

  // Background-loads "Sound/" + sounds[index], waits for it, then moves on to the next name.
  engine::Routine StartLoad();

  std::vector<std::string> sounds{"So_punch1"};
  int index = 0;

 private:
  // The instance served (a part of the engine state).
  static engine::Ref<ResMgr>& InstanceSlot() { return engine::EngineState::Value<ResMgr, engine::Ref<ResMgr>>(); }
};
