#include "analytics/FirebaseHelper.h"

#include "engine/core/Log.h"
#include "engine/device/Partners.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

FirebaseHelper::FirebaseHelper(QarnSDK& host) {
  const QarnConfig& config = host.GetConfig();
  engine::FirebaseClient& client = engine::FirebaseClient::Current();
  client.Configure({config.FirebaseCollectorUrl, config.CaFile, config.Timeout});
  client.CheckAndFixDependenciesAsync([runable = __runable](engine::FirebaseDependencyStatus status) {
    const bool available = status == engine::FirebaseDependencyStatus::Available;
    runable->store(available);
    if (available) {
      engine::log::Info(std::string(QarnSDK::TAG) + " Firebase is ready: dependencies available.");
    } else {
      engine::log::Warning(std::string(QarnSDK::TAG) + " Could not resolve all Firebase dependencies: " +
                           engine::FirebaseDependencyStatusName(status));
    }
  });
}

void FirebaseHelper::LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) {
  TraceBase::LogEvent(p_event_type, p_params);
  // Tested after the base call, so the verbose log shows events that are not sent.
  if (!__runable->load()) return;
  const std::string& name = GetValue(p_event_type);
  engine::FirebaseClient& client = engine::FirebaseClient::Current();
  // A null pointer and an empty list both take the call without parameters.
  if (!p_params || p_params->empty()) {
    client.LogEvent(name);
    return;
  }
  client.LogEvent(name, p_params->Texts());
}

}  // namespace com::qarn::sdk
