#pragma once
// The backend that hands events to Adjust (engine::AdjustClient) as event tokens, with the
// event's parameters and the open id as callback parameters. Silent without an app token.
#include <string>

#include "analytics/TraceBase.h"
#include "engine/core/Ref.h"
#include "engine/device/Partners.h"

namespace com::qarn::sdk {

class QarnSDK;

class AdjustHelper : public TraceBase {
 public:
  static constexpr const char* TRACE_NAME = "adjust";

  // Attaches the Adjust component to the host's scene object and starts the client when
  // the configuration has an Android app token (else disables the component).
  explicit AdjustHelper(QarnSDK& host);

  std::string GetTraceName() override { return TRACE_NAME; }
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;

  bool Reportable() const { return __reportable; }
  engine::AdjustComponent* Component() const { return _component.Get(); }

 private:
  bool __reportable = false;
  engine::Ref<engine::AdjustComponent> _component;
  // Refilled for every event: its parameter list keeps its room from one event to the next.
  engine::AdjustEvent _event{std::string()};
};

}  // namespace com::qarn::sdk
