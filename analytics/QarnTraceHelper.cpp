/*
 * Turns events into GET requests and sends them one by one from a coroutine. The constructor fills
 * the resident parameters and requeues events stored at the last quit; LogEvent adds to the queue,
 * and StartSending launches CheckSendNext unless one is busy. They share one State, whose
 * __sending flag keeps a second sender out. OnApplicationQuit writes the JSON layout that
 * RestoreStored reads, so the two must change together.
 */
#include "analytics/QarnTraceHelper.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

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

constexpr int kStoreVersion = 1;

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
  // A routine started while one is sending would end at once: the running one picks the
  // event up, so none is started.
  if (!_state || _state->__sending || _state->__queue.empty()) return;
  QarnSDK* host = QarnSDK::Instance();
  // Without a host in a scene there is nothing to run the routine on; the events stay queued for a
  // later call.
  if (!host || !host->GetNode().GetScene()) return;
  host->StartRoutine(CheckSendNext(_state));
}

// clang 14 cannot emit the function-sanitizer prologue of coverage-instrumented coroutines.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
engine::Routine QarnTraceHelper::CheckSendNext(std::shared_ptr<State> state) {
  // Each pass ends with __sending cleared, so the running routine passes this test again, while a
  // second one started during its wait ends here.
  while (!state->__sending && !state->__queue.empty()) {
    // Fetched again for each event, since the host may have gone during the last wait.
    QarnSDK* host = QarnSDK::Instance();
    if (!host) co_return;
    // The shared pointer keeps this event's configuration alive across the awaits below.
    std::shared_ptr<QarnConfig> config = host->GetConfigShared();
    state->Set("network", GetNetmark());
    const std::string& openId = TraceManager::Instance().OpenId();
    // Set does not remove keys, so both can be present: open id "d1" on device "d1" sets
    // distinct_id, and a later "u7" adds account_id beside it.
    state->Set(openId == config->device_id() ? "distinct_id" : "account_id", openId);

    // Taken out before the send, so OnApplicationQuit stores just the events behind it.
    TraceData data = std::move(state->__queue.front());
    state->__queue.pop_front();
    std::string& url = state->__url_builder;
    url.clear();
    url += config->TracerReportUrl;
    url += "?event=";
    AppendEncoded(url, data.event_type);
    url += "&ts=";
    // The time of sending in whole milliseconds, not of queueing: 1.2345 seconds gives 1234. The
    // URL is built once, so repeated attempts carry the same stamp.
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

    // Cleared however the send ends, also when the routine is stopped mid-request (the host
    // destroyed): the event in flight may have arrived, so it is not queued again.
    state->__sending = true;
    struct SendingEnds {
      State& state;
      ~SendingEnds() { state.__sending = false; }
    } sendingEnds{*state};
    int attempts = 0;
    // Network errors count 1, 2, 3 and end the loop; the event is then dropped and the next one
    // follows. A reply, even an HTTP error, sets the count to 3 at once.
    while (attempts < TRY_SEND_MAX) {
      // Made anew for each attempt, because Send takes the previous one by move.
      engine::HttpRequestSpec spec;
      spec.url = url;
      spec.timeoutSeconds = config->Timeout;
      spec.caFile = config->CaFile;
      ++attempts;
      if (config->VerboseLog) engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report:" + url);
      engine::HttpRequestPtr request = engine::HttpClient::Instance().Send(std::move(spec));
      engine::WaitForRequest done(request);
      // The routine is suspended here. A LogEvent in the meantime sees __sending and just adds to
      // the queue.
      co_await done;
      const engine::HttpResult& reply = request->Result();
      if (reply.transportError) {
        engine::log::Warning(std::string(QarnSDK::TAG) + ".Qarn.Report network error: " + reply.error);
      } else {
        attempts = TRY_SEND_MAX;
        if (reply.httpError) {
          engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report http error: " + reply.error);
        } else if (config->VerboseLog) {
          engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report done:" + data.event_type);
        }
      }
      // `reply` refers into the request, so this has to follow its last use.
      request.reset();
    }
  }
}

void QarnTraceHelper::OnApplicationQuit() {
  if (!_state) return;
  std::deque<TraceData> waiting = std::move(_state->__queue);
  // A moved-from deque has unspecified contents; clearing makes it surely empty, so a sender that
  // resumes finds nothing to repeat.
  _state->__queue.clear();
  if (waiting.empty()) {
    engine::Prefs::DeleteKey(STORE_KEY);
    return;
  }
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const TraceData& data : waiting) {
    // An array of [name, value] pairs rather than an object keeps the order and repeated names, as
    // in [["level","3"]].
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    if (data.event_params) {
      for (const auto& [name, value] : data.event_params->Texts()) params.push_back({name, value});
    }
    events.push_back({{"event", data.event_type}, {"params", std::move(params)}});
  }
  const nlohmann::ordered_json stored{{"version", kStoreVersion}, {"events", std::move(events)}};
  // With the replace handler, invalid UTF-8 becomes the replacement character; the default handler
  // would throw and lose the whole list.
  engine::Prefs::SetString(STORE_KEY, stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  engine::log::Info(std::string(QarnSDK::TAG) + ".Qarn.Report: kept " + std::to_string(waiting.size()) +
                    " waiting events for the next start");
}

void QarnTraceHelper::RestoreStored() {
  if (!engine::Prefs::HasKey(STORE_KEY)) return;
  const std::string text = engine::Prefs::GetString(STORE_KEY);
  // Taken out at once: an event restored here is sent at most once.
  engine::Prefs::DeleteKey(STORE_KEY);
  // The false argument turns exceptions off: bad text gives a discarded value, which fails the
  // is_object test below.
  const auto stored = nlohmann::json::parse(text, nullptr, false);
  const auto fail = [](const std::string& why) {
    engine::log::Error(std::string(QarnSDK::TAG) + ".Qarn.Report: kept events are unreadable (" + why +
                       "), dropped them");
  };
  if (!stored.is_object() || !stored.contains("events") || !stored["events"].is_array()) {
    fail("not a list of events");
    return;
  }
  std::size_t skipped = 0;
  for (const auto& event : stored["events"]) {
    // The queue limit holds here too; stored events beyond it are not taken.
    if (_state->__queue.size() >= QUEUE_MAX) break;
    if (!event.is_object() || !event.contains("event") || !event["event"].is_string()) {
      ++skipped;
      continue;
    }
    auto params = std::make_shared<TraceParams>();
    // One malformed pair rejects its whole event, so no event goes out with part of its
    // parameters. An event without "params" is accepted with an empty list.
    bool ok = true;
    if (event.contains("params")) {
      if (!event["params"].is_array()) ok = false;
      // When "params" is not an array, the loop runs over an empty one and the event is skipped
      // below.
      for (const auto& pair : ok ? event["params"] : nlohmann::json::array()) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
          ok = false;
          break;
        }
        params->Append(pair[0].get<std::string>(), pair[1].get<std::string>());
      }
    }
    if (!ok) {
      ++skipped;
      continue;
    }
    // The stored text is already the backend's own name, so it is not looked up in the map again.
    _state->__queue.push_back(TraceData{event["event"].get<std::string>(), std::move(params), -1.f, std::nullopt});
  }
  if (skipped) fail(std::to_string(skipped) + " malformed");
}

}  // namespace com::qarn::sdk
