/*
 * Translates the game's event keys into a backend's names for the backends built on it, and
 * remembers the last lookup because IsTracable, the verbose log and the sending code may ask for
 * the same key in turn.
 */
#include "analytics/TraceBase.h"

#include "engine/core/Log.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {

const std::string* TraceBase::Lookup(const std::string& p_key) const {
  if (!__trace_map) return nullptr;
  // The remembered pointer leads into the current map, so replacing the map has to reset
  // _last_valid.
  if (_last_valid && _last_key == p_key) return _last_name;
  auto it = __trace_map->find(p_key);
  // A miss is remembered as nullptr, so asking again for an unmapped key skips the search too.
  _last_name = it == __trace_map->end() ? nullptr : &it->second;
  _last_key = p_key;
  _last_valid = true;
  return _last_name;
}

bool TraceBase::IsTracable(const std::string& p_key) { return Lookup(p_key) != nullptr; }

const std::string& TraceBase::GetValue(const std::string& p_key) const {
  // Static, so the returned reference outlives the call.
  static const std::string empty;
  const std::string* name = Lookup(p_key);
  return name ? *name : empty;
}

void TraceBase::LogEvent(const std::string& p_event_type, const TraceParamsPtr&) {
  if (!QarnSDK::IsVerboseLog()) return;
  engine::log::Info(std::string(QarnSDK::TAG) + "." + GetTraceName() + ".Report:" + p_event_type + ", " +
                    GetValue(p_event_type));
}

void TraceBase::LogPurchaseEvent(const std::string& p_event_type, float, const std::optional<std::string>&,
                                 const TraceParamsPtr& p_params) {
  // A virtual call, so it reaches the backend's own LogEvent; the amount and currency are not
  // passed on.
  LogEvent(p_event_type, p_params);
}

}  // namespace com::qarn::sdk
