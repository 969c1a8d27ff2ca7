#pragma once
// One event held back by the trace manager or queued by the report uploader.
#include <optional>
#include <string>

#include "analytics/TraceParams.h"

namespace com::qarn::sdk {

struct TraceData {
  std::string event_type;
  TraceParamsPtr event_params;  // the caller's map, held, not copied
  float amount = -1.f;          // -1: a plain event
  std::optional<std::string> currency;
};

}  // namespace com::qarn::sdk
