#include "analytics/QarnTraceHelper.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "analytics/KeptEvents.h"
#include "analytics/TraceManager.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/device/Device.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/store/Prefs.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/QarnSDK.h"

namespace com::qarn::sdk {
namespace {

// Appends `text` as a URL query component: letters, digits and - . _ ~ as they are, every
// other byte as %XX (upper-case hex), written straight into the reused URL buffer; runs of
// bytes kept as they are go in at once.
void AppendEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Computed at compile time with one entry per byte value, so the loop needs one lookup per byte.
  static constexpr auto kKept = [] {
    std::array<bool, 256> kept{};
    for (int c = 0; c < 256; ++c) {
      kept[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~';
    }
    return kept;
  }();
  // Start of the kept bytes not yet copied. For "a b" the space at index 1 appends "a" and "%20"
  // and moves `run` to 2; the last append adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative for bytes above 127 and would index outside
    // the table. Byte 0xC3 splits into 12 and 3 and gives "%C3".
    const auto c = static_cast<unsigned char>(text[i]);
    if (kKept[c]) continue;
    const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    out.append(text.data() + run, i - run).append(escaped, 3);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void QarnTraceHelper::State::Set(const std::string& key, const std::string& value) {
  // Replacing in place keeps each key once in the list, so a resident parameter is not repeated in
  // the URL.
  for (auto& entry : __resident) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  __resident.emplace_back(key, value);
}

QarnTraceHelper::QarnTraceHelper(QarnSDK& host) {
  const QarnConfig& config = host.GetConfig();
  // Leaves __reportable false and _state null. The reverse also holds: once __reportable is true
  // there is a state, which LogEvent relies on.
  if (config.TracerReportUrl.empty()) return;
  __reportable = true;
  _state = std::make_shared<State>();
  State& s = *_state;
  s.Set("language", config.language());
  s.Set("app_id", config.AppId);
  s.Set("device_id", config.device_id());
  s.Set("platform", std::to_string(GetPlatform()));
  s.Set("brand", engine::Device::Model());
  if (const auto& location = config.location()) {
    s.Set("ip", location->ip);
    s.Set("country_code", location->country_code);
    s.Set("country", location->country);
    s.Set("province", location->state);
    s.Set("city", location->city);
  } else {
    // Without a location record the region code stands in for the country; UpdateLocaltionInfo can
    // overwrite it later.
    s.Set("country_code", config.region_code());
  }
  s.Set("udid", config.device_id());
  // Needs _state, and only fills the queue: sending starts with SendWaiting or the next LogEvent.
  RestoreStored();
}

QarnTraceHelper::~QarnTraceHelper() = default;

std::string QarnTraceHelper::GetNetmark() {
  return engine::Device::Reachability() == engine::NetworkReachability::Carrier ? "mobile" : "wifi";
}

void QarnTraceHelper::SetResidentParam(const std::string& p_key, const std::string& p_value) {
  if (_state) _state->Set(p_key, p_value);
}

std::vector<std::pair<std::string, std::string>> QarnTraceHelper::Resident() const {
  return _state ? _state->__resident : std::vector<std::pair<std::string, std::string>>{};
}

void QarnTraceHelper::UpdateLocaltionInfo() {
  QarnSDK* host = QarnSDK::Instance();
  if (!_state || !host) return;
  const auto& location = host->GetConfig().location();
  // Without a record the earlier values stay, including the region code set by the constructor.
  if (!location) return;
  _state->Set("ip", location->ip);
  _state->Set("country_code", location->country_code);
  _state->Set("country", location->country);
  _state->Set("province", location->state);
  _state->Set("city", location->city);
  engine::log::Info(std::string(QarnSDK::TAG) + ".UpdateLocaltionInfo:" + location->ToString());
}

void QarnTraceHelper::LogEvent(const std::string& p_event_type, const TraceParamsPtr& p_params) {
  if (!__reportable) return;
  TraceBase::LogEvent(p_event_type, p_params);
  State& s = *_state;
  if (s.__queue.size() >= QUEUE_MAX) {
    engine::log::Warning(std::string(QarnSDK::TAG) + ".Qarn.Report warning: Queue is full, count = " +
                         std::to_string(s.__queue.size()) + ", sending = " + (s.__sending ? "True" : "False"));
  } else {
    // The name is looked up now, so a configuration applied later does not rename events already
    // waiting.
    s.__queue.push_back(TraceData{GetValue(p_event_type), p_params, -1.f, std::nullopt});
  }
  // Also called when the event was dropped: a full queue may be waiting with no routine running,
  // and this gets it moving.
  StartSending();
}

void QarnTraceHelper::StartSending() {
  // A routine started while one runs would end at once: the running one picks the event up
  // (after its wait, when the log server is down), so none is started.
  if (!_state || _state->running || _state->quit || _state->__queue.empty()) return;
  QarnSDK* host = QarnSDK::Instance();
  if (!host || !host->GetNode().GetScene()) return;
  host->StartRoutine(CheckSendNext(_state));
}

// clang 14 cannot emit the function-sanitizer prologue of coverage-instrumented coroutines.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
engine::Routine QarnTraceHelper::CheckSendNext(std::shared_ptr<State> state) {
  // Cleared however the routine ends, also when it is stopped mid-request (the host
  // destroyed): the event in flight then goes back to the head of the queue.
  struct RoutineEnds {
    State& state;
    ~RoutineEnds() {
      state.running = false;
      state.__sending = false;
      state.request.reset();
      if (state.current) {
        state.__queue.push_front(std::move(*state.current));
        state.current.reset();
      }
    }
  };
  state->running = true;
  RoutineEnds ends{*state};
  while (!state->quit && !state->__queue.empty()) {
    QarnSDK* host = QarnSDK::Instance();
    if (!host) co_return;
    std::shared_ptr<QarnConfig> config = host->GetConfigShared();
    state->Set("network", GetNetmark());
    const std::string& openId = TraceManager::Instance().OpenId();
    state->Set(openId == config->device_id() ? "distinct_id" : "account_id", openId);

    state->current = std::move(state->__queue.front());
    state->__queue.pop_front();
    const TraceData& data = *state->current;
    std::string& url = state->__url_builder;
    url.clear();
    url += config->TracerReportUrl;
    url += "?event=";
    AppendEncoded(url, data.event_type);
    url += "&ts=";
    url += std::to_string(static_cast<long long>(std::floor(ClientHelper::GetSeconds() * 1000.0)));
    if (data.event_params) {
      for (const auto& [name, value] : data.event_params->Texts()) {
        url += '&';
        AppendEncoded(url, name);
        url += '=';
        AppendEncoded(url, value);
      }
    }
    for (const auto& [key, value] : state->__resident) {
      url += '&';
      AppendEncoded(url, key);
      url += '=';
      AppendEncoded(url, value);
    }

    state->__sending = true;
    // While the server is known to be down one try is enough to tell whether it is back.
    const int tries = state->watch.Down() ? 1 : TRY_SEND_MAX;
    bool answered = false;
    for (int attempts = 0; attempts < tries && !answered;) {
      engine::HttpRequestSpec spec;
      spec.url = url;
      spec.timeoutSeconds = config->Timeout;
      spec.caFile = config->CaFile;
      ++attempts;
      if (config->VerboseLog) engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report:" + url);
      state->request = engine::HttpClient::Instance().Send(std::move(spec));
      engine::WaitForRequest done(state->request);
      co_await done;
      if (state->quit) co_return;  // the event was kept at quit, the request ended
      const engine::HttpResult& reply = state->request->Result();
      if (reply.transportError) {
        // Said once per outage by the watch below; each try is an info line.
        engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report network error: " + reply.error);
      } else {
        answered = true;
        if (reply.httpError) {
          engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report http error: " + reply.error);
        } else if (config->VerboseLog) {
          engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report done:" + data.event_type);
        }
      }
      state->request.reset();
    }
    state->__sending = false;
    if (answered) {
      state->current.reset();
      state->retryDelay = RETRY_FIRST;
      state->watch.Answered(config->TracerReportUrl);
      continue;
    }
    // Not reachable: the event goes back to the head of the queue until the next try.
    state->__queue.push_front(std::move(*state->current));
    state->current.reset();
    state->watch.Failed(config->TracerReportUrl);
    const auto until = std::chrono::steady_clock::now() + state->retryDelay;
    state->retryDelay = std::min<std::chrono::steady_clock::duration>(state->retryDelay * 2, RETRY_MAX);
    co_await engine::WaitUntil{[until] { return std::chrono::steady_clock::now() >= until; }};
  }
}

void QarnTraceHelper::OnApplicationQuit() {
  if (!_state) return;
  State& s = *_state;
  s.quit = true;
  // A request without an answer may not have arrived: its event is kept, and the request is
  // ended so that a late answer cannot make it arrive twice.
  if (s.request && !s.request->IsDone()) engine::HttpClient::Instance().Abort(s.request);
  if (s.current) {
    s.__queue.push_front(std::move(*s.current));
    s.current.reset();
  }
  std::deque<TraceData> waiting = std::move(s.__queue);
  s.__queue.clear();
  // A second quit (or one with nothing waiting) leaves what was kept before in place. Events
  // kept by an earlier run and not sent yet were restored into the queue at start, so the
  // stored list is replaced, not added to.
  if (waiting.empty()) return;
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const TraceData& data : waiting) {
    events.push_back({{"event", data.event_type}, {"params", KeptParams(data.event_params)}});
  }
  StoreKeptEvents(STORE_KEY, std::move(events));
  engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report: kept " + std::to_string(waiting.size()) +
                    " waiting events for the next start");
}

void QarnTraceHelper::RestoreStored() {
  const std::optional<nlohmann::json> events = TakeKeptEvents(STORE_KEY, "Qarn.Report");
  if (!events) return;
  std::size_t skipped = 0;
  for (const auto& event : *events) {
    // What was kept is a full queue at most, and the event that was in flight.
    if (_state->__queue.size() > QUEUE_MAX) {
      ++skipped;
      continue;
    }
    TraceParamsPtr params;
    if (event.is_object() && event.contains("event") && event["event"].is_string()) {
      params = event.contains("params") ? ReadKeptParams(event["params"]) : std::make_shared<TraceParams>();
    }
    if (!params) {
      ++skipped;
      continue;
    }
    _state->__queue.push_back(TraceData{event["event"].get<std::string>(), std::move(params), -1.f, std::nullopt});
  }
  if (skipped) {
    engine::log::Error(std::string(QarnSDK::TAG) + ".Qarn.Report: kept events are unreadable (" +
                       std::to_string(skipped) + " malformed or beyond a full queue), dropped them");
  }
}

}  // namespace com::qarn::sdk
