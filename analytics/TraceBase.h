#pragma once
// The shared part of every analytics backend: the key-to-name map from the trace
// configuration and the verbose report line.
#include <memory>
#include <string>

#include "analytics/ITraceInterface.h"
#include "sdk/core/HoldOnInitAttribute.h"

namespace com::qarn::sdk {

class TraceBase : public ITraceInterface, public HoldOnInitAttribute {
 public:
  void SetTraceInfo(std::shared_ptr<const TraceMap> p_dic) override {
    __trace_map = std::move(p_dic);
    _last_valid = false;
  }
  // False until a map was handed over.
  bool IsTracable(const std::string& p_key) override;
  std::string GetTraceName() override = 0;
  // With the SDK's verbose log on: "QarnSDK.<trace name>.Report:<key>, <name>".
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;
  // Reported as the backend's plain event; amount and currency are dropped.
  void LogPurchaseEvent(const std::string& p_event_type, float p_amount, const std::optional<std::string>& p_currency,
                        const TraceParamsPtr& p_params) override;

  // The mapped event name of `p_key`, or the empty text.
  const std::string& GetValue(const std::string& p_key) const;

 protected:
  std::shared_ptr<const TraceMap> __trace_map;

 private:
  // The key of the last lookup and its name in the map (none when the key is not there): the
  // trace manager asks IsTracable and the backend then GetValue for the same key.
  const std::string* Lookup(const std::string& p_key) const;
  mutable std::string _last_key;
  mutable const std::string* _last_name = nullptr;
  mutable bool _last_valid = false;
};

}  // namespace com::qarn::sdk
