#pragma once
// One analytics backend, as the trace manager sees it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "analytics/TraceParams.h"

namespace com::qarn::sdk {

// Event key (the game's) to the backend's event name.
using TraceMap = std::map<std::string, std::string, std::less<>>;

class ITraceInterface {
 public:
  virtual ~ITraceInterface() = default;
  // The backend's column name in the trace configuration.
  virtual std::string GetTraceName() = 0;
  // Replaces the backend's key-to-name map.
  virtual void SetTraceInfo(std::shared_ptr<const TraceMap> p_dic) = 0;
  virtual bool IsTracable(const std::string& p_key) = 0;
  // Report one event under the game's key; the backend looks up its own name.
  virtual void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) = 0;
  virtual void LogPurchaseEvent(const std::string& p_event_type, float p_amount,
                                const std::optional<std::string>& p_currency, const TraceParamsPtr& p_params) = 0;
};

}  // namespace com::qarn::sdk
