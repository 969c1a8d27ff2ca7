/*
 * Starts the Adjust client from the SDK configuration and turns game events into Adjust events.
 * The constructor decides by the app token whether anything is reported, and LogEvent obeys that
 * flag. Event tokens come from the base class's name map.
 */
#include "analytics/AdjustHelper.h"

#include "analytics/TraceManager.h"
#include "engine/core/Node.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

AdjustHelper::AdjustHelper(QarnSDK& host) {
  engine::AdjustComponent& component = host.GetNode().AddComponent<engine::AdjustComponent>();
  _component = engine::Ref<engine::AdjustComponent>(&component);
  const QarnConfig& config = host.GetConfig();
  const std::string& token = config.AdjustAppToken_Android;
  __reportable = !token.empty();
  if (!__reportable) {
    // Without a token the component stays attached but disabled, and the client is neither
    // configured nor started.
    component.SetEnabled(false);
    return;
  }
  component.environment = engine::AdjustEnvironment::Production;
  engine::AdjustConfig start;
  start.appToken = token;
  start.environment = engine::AdjustEnvironment::Production;
  start.allowSuppressLogLevel = component.logLevel == engine::AdjustLogLevel::Suppress;
  start.logLevel = component.logLevel;
  start.sendInBackground = component.sendInBackground;
  start.eventBufferingEnabled = component.eventBuffering;
  start.launchDeferredDeeplink = component.launchDeferredDeeplink;
  engine::AdjustClient& client = engine::AdjustClient::Current();
  client.Configure({config.AdjustCollectorUrl, config.CaFile, config.Timeout});
  client.Start(start);
}

void AdjustHelper::LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) {
  if (!__reportable) return;
  TraceBase::LogEvent(p_event_type, p_params);
  engine::AdjustEvent& event = _event;
  event.eventToken = GetValue(p_event_type);
  // The event object is reused, so the previous event's parameters have to go before new ones are
  // added.
  event.callbackParameters.clear();
  if (p_params) {
    for (const auto& [key, value] : p_params->Texts()) event.addCallbackParameter(key, value);
  }
  // Read for each event, so a changed open id shows from the next event on.
  event.addCallbackParameter("openid", TraceManager::Instance().OpenId());
  engine::AdjustClient::Current().TrackEvent(event);
}

}  // namespace com::qarn::sdk
