#pragma once
// The backend that hands events to Firebase Analytics (engine::FirebaseClient). It reports
// only after the client's dependency check said the library is available; events before
// that are not kept.
#include <atomic>
#include <memory>
#include <string>

#include "analytics/TraceBase.h"

namespace com::qarn::sdk {

class QarnSDK;

class FirebaseHelper : public TraceBase {
 public:
  static constexpr const char* TRACE_NAME = "firebase";

  // Starts the dependency check.
  explicit FirebaseHelper(QarnSDK& host);

  std::string GetTraceName() override { return TRACE_NAME; }
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;

  bool Runable() const { return __runable->load(); }

 private:
  // Written by the check's completion, which may run on another thread.
  std::shared_ptr<std::atomic<bool>> __runable = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace com::qarn::sdk
