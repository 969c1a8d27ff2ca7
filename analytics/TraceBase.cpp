#include "analytics/TraceBase.h"

#include "engine/core/Log.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

bool TraceBase::IsTracable(const std::string& p_key) {
  return __trace_map && __trace_map->find(p_key) != __trace_map->end();
}

const std::string& TraceBase::GetValue(const std::string& p_key) const {
  static const std::string empty;
  if (!__trace_map) return empty;
  auto it = __trace_map->find(p_key);
  return it == __trace_map->end() ? empty : it->second;
}

void TraceBase::LogEvent(const std::string& p_event_type, const TraceParamsPtr&) {
  if (!QarnSDK::IsVerboseLog()) return;
  engine::log::Info(std::string(QarnSDK::TAG) + "." + GetTraceName() + ".Report:" + p_event_type + ", " +
                    GetValue(p_event_type));
}

void TraceBase::LogPurchaseEvent(const std::string& p_event_type, float, const std::optional<std::string>&,
                                 const TraceParamsPtr& p_params) {
  LogEvent(p_event_type, p_params);
}

}  // namespace com::qarn::sdk
