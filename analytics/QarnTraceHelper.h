#pragma once
// The backend that reports events to the maker's log server: one HTTP GET per event, with
// the event name, a time stamp, the event's parameters and the resident parameters (device,
// player, network) in the query. Events wait in a queue of at most 100 and go out one at a
// time, oldest first, from a routine on the SDK host; a network failure is tried three
// times in a row, an HTTP error status once. When the log server cannot be reached the
// event stays at the head of the queue: the outage is said once ("log server HOST:PORT not
// reachable; reports kept, retrying"), sending is tried again after 1, 2, 4 … (at most 60)
// seconds, and the first answer is said once too. Events still queued when the application
// quits, and one whose request has had no answer, are kept in the preference store and go
// out first after the next start, each once.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/TraceBase.h"
#include "analytics/TraceData.h"
#include "engine/core/Routine.h"
#include "engine/net/HttpClient.h"
#include "engine/net/ServiceWatch.h"

namespace com::qarn::sdk {

class QarnSDK;

class QarnTraceHelper : public TraceBase, public IAppliationQuitInterface {
 public:
  static constexpr const char* TRACE_NAME = "qarn";
  static constexpr int TRY_SEND_MAX = 3;
  static constexpr std::size_t QUEUE_MAX = 100;
  // Waits between tries while the log server cannot be reached (real time, doubling).
  static constexpr std::chrono::seconds RETRY_FIRST{1};
  static constexpr std::chrono::seconds RETRY_MAX{60};
  // Preference key of the events kept at quit.
  static constexpr const char* STORE_KEY = "QarnSDK.Qarn.PendingReports";

  // Reads the configuration; without a report URL the backend stays silent.
  explicit QarnTraceHelper(QarnSDK& host);
  ~QarnTraceHelper() override;

  std::string GetTraceName() override { return TRACE_NAME; }
  static int GetPlatform() { return 1; }
  // "mobile" on a carrier data network, otherwise "wifi" (also without any network).
  static std::string GetNetmark();

  // Sets or replaces one resident parameter (first-set order is kept).
  void SetResidentParam(const std::string& p_key, const std::string& p_value);
  // Takes the configuration's location record into the resident parameters.
  void UpdateLocaltionInfo();

  // Queues one event (dropped with a warning when 100 wait) and makes sure it goes out.
  void LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) override;
  // Keeps the waiting events (and one sent without an answer so far) for the next start.
  void OnApplicationQuit() override;
  // Starts sending what waits (the events kept from the last run); the trace manager calls
  // it once events can flow.
  void SendWaiting() { StartSending(); }

  // Diagnostics.
  bool Reportable() const { return __reportable; }
  std::size_t QueueCount() const { return _state ? _state->__queue.size() : 0; }
  bool Sending() const { return _state && _state->__sending; }
  // Something goes out now: an event in flight, or events waiting for the sending routine
  // while the log server is not known to be down. What a program that ends waits for (with a
  // deadline).
  bool HasReportsToSend() const {
    return _state && (_state->__sending || (_state->running && !_state->__queue.empty() && !_state->watch.Down()));
  }
  // The log server is known to be out of reach (sending waits for the next try).
  bool ServerDown() const { return _state && _state->watch.Down(); }
  std::vector<std::pair<std::string, std::string>> Resident() const;

 private:
  // What the sending routine works on; shared with it, so a routine still running on the
  // host when the helper goes away (tests) touches nothing freed.
  struct State {
    std::deque<TraceData> __queue;
    bool __sending = false;
    std::string __url_builder;
    std::vector<std::pair<std::string, std::string>> __resident;
    // The event of the request in flight, and that request.
    std::optional<TraceData> current;
    engine::HttpRequestPtr request;
    // A sending routine is alive (sending, or waiting for the next try).
    bool running = false;
    bool quit = false;
    std::chrono::steady_clock::duration retryDelay = RETRY_FIRST;
    engine::ServiceWatch watch{"QarnSDK: ", "log server", "reports kept, retrying"};
    void Set(const std::string& key, const std::string& value);
  };
  static engine::Routine CheckSendNext(std::shared_ptr<State> state);
  void StartSending();
  void RestoreStored();

  bool __reportable = false;
  std::shared_ptr<State> _state;  // none when not reportable
};

}  // namespace com::qarn::sdk
