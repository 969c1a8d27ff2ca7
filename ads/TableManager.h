#pragma once
// The scene's table manager, holding the ad configuration asset; Load is inert in this build.
#include <memory>
#include <string>

#include "ads/AdCfg.h"
#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

class TableManager : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "TableManager"; }
  const char* TypeName() const override { return ClassName(); }

  // The newest TableManager; nullptr when it is gone.
  static TableManager* Ince() { return InstanceSlot().Get(); }

  void Awake() override { InstanceSlot() = this; }
  void Load() {}

  // The ad configuration named by the authored path (none when the path is empty or the
  // asset missing).
  std::shared_ptr<::AdCfg> AdCfg;
  void SetAdCfgPath(const std::string& path);

 private:
  // The instance served (a part of the engine state).
  static engine::Ref<TableManager>& InstanceSlot() { return engine::EngineState::Value<TableManager, engine::Ref<TableManager>>(); }
};
