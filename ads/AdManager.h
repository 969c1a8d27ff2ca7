#pragma once
// The scene's ad manager: names itself as the newest instance; its operations are inert.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Ref.h"

class AdManager : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "AdManager"; }
  const char* TypeName() const override { return ClassName(); }

  // The newest AdManager; nullptr when it is gone.
  static AdManager* Ince() { return InstanceSlot().Get(); }

  void Awake() override { InstanceSlot() = this; }
  void Init() {}
  void ShowDebugger() {}

  bool IsDebug = true;
  std::string RewardAdUnit;
  std::string InsertAdUnit;
  std::string BannerAdUnit;
  int RewardAdDelay = 0;
  std::function<void(bool, std::string)> RewardAdCallBack;
  std::function<void()> InsertAdsCallBack;
  bool _sdkInit = false;  // never set: no ad SDK is started

 private:
  // The instance served (a part of the engine state).
  static engine::Ref<AdManager>& InstanceSlot() { return engine::EngineState::Value<AdManager, engine::Ref<AdManager>>(); }
};
