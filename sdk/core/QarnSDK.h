#pragma once
// The SDK's host: a component on a scene object that survives scene loads. The first
// host created becomes `Instance`; it owns the configuration asset and runs the SDK's
// multi-frame work (web calls) as its routines.
#include <memory>

#include "engine/core/Component.h"
#include "sdk/core/QarnConfig.h"

namespace com::qarn::sdk {

class UserManager;

class QarnSDK : public engine::Component {
 public:
  static constexpr const char* TAG = "QarnSDK";
  static constexpr const char* EVENT_BEGIN = "event_begin";
  static constexpr const char* EVENT_FINISH = "event_finish";

  const char* TypeName() const override { return "QarnSDK"; }

  // The live host, or nullptr.
  static QarnSDK* Instance();
  // The account manager, created on first use (also before any host exists).
  static UserManager& User();

  // The configuration: the one set on the host, else the asset "QarnSDK-Config" loaded
  // once (a default configuration, with an error log, when the asset cannot be read).
  QarnConfig& GetConfig();
  std::shared_ptr<QarnConfig> GetConfigShared();
  void SetConfig(std::shared_ptr<QarnConfig> config) { _config = std::move(config); }

  // The host's verbose-log setting; false without a host.
  static bool IsVerboseLog();
  // The device reports some network reachability.
  static bool HasNetwork();

  void Awake() override;
  void OnDestroy() override;

 private:
  bool _is_instance = false;
  std::shared_ptr<QarnConfig> _config;
};

}  // namespace com::qarn::sdk
