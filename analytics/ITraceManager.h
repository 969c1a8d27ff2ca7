#pragma once
// The trace manager as the game and the SDK see it (QarnSDK::Tracer()).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/TraceParams.h"

namespace com::qarn::sdk {

class ITraceManager {
 public:
  virtual ~ITraceManager() = default;
  virtual const std::string& OpenId() const = 0;
  virtual void SetOpenId(const std::string& p_open_id) = 0;
  virtual void SetQarnResidentParam(const std::string& p_key, const std::string& p_value) = 0;
  // The event keys of the last applied configuration, in file order.
  virtual const std::vector<std::string>& Keys() const = 0;
  // Applies a trace configuration; empty text is refused with an error log.
  virtual void SetConfig(std::string_view p_csv) = 0;
  // Reports one event under the game's key; `p_params` may be nullptr. A missing value in
  // the map is replaced by the empty text there (with a warning).
  virtual void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) = 0;
  // `p_amount` of 0 or more reports a purchase; below 0 a plain event.
  virtual void LogPurchaseEvent(const std::string& p_event_type, float p_amount,
                                const std::optional<std::string>& p_currency, const TraceParamsPtr& p_params) = 0;
};

}  // namespace com::qarn::sdk
