#include "sdk/core/QarnSDK.h"

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/device/Device.h"
#include "sdk/core/Define.h"

namespace com::qarn::sdk {

namespace {
engine::Ref<QarnSDK>& InstanceRef() {
  static engine::Ref<QarnSDK> instance;
  return instance;
}
}  // namespace

QarnSDK* QarnSDK::Instance() { return InstanceRef().Get(); }

void QarnSDK::Awake() {
  if (Instance()) return;
  InstanceRef() = engine::Ref<QarnSDK>(this);
  _is_instance = true;
  GetNode().SetKeepOnLoad(true);
  GetNode().SetName(TAG);
}

void QarnSDK::OnDestroy() {
  if (_is_instance && Instance() == this) InstanceRef().Reset();
}

std::shared_ptr<QarnConfig> QarnSDK::GetConfigShared() {
  if (!_config) {
    _config = QarnConfig::Load(Define::CONFIG_ASSET_NAME);
    if (!_config) _config = std::make_shared<QarnConfig>();
  }
  return _config;
}

QarnConfig& QarnSDK::GetConfig() { return *GetConfigShared(); }

bool QarnSDK::IsVerboseLog() {
  QarnSDK* host = Instance();
  return host && host->GetConfig().VerboseLog;
}

bool QarnSDK::HasNetwork() { return engine::Device::HasNetwork(); }

}  // namespace com::qarn::sdk
