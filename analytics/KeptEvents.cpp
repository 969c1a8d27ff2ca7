#include "analytics/KeptEvents.h"

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

namespace com::qarn::sdk {

namespace {
constexpr int kStoreVersion = 1;
}

nlohmann::ordered_json KeptParams(const TraceParamsPtr& params) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  if (params) {
    for (const auto& [name, value] : params->Texts()) list.push_back({name, value});
  }
  return list;
}

TraceParamsPtr ReadKeptParams(const nlohmann::json& json) {
  if (!json.is_array()) return nullptr;
  auto params = std::make_shared<TraceParams>();
  for (const auto& pair : json) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return nullptr;
    params->Append(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return params;
}

std::optional<nlohmann::json> TakeKeptEvents(const char* key, const char* what) {
  if (!engine::Prefs::HasKey(key)) return std::nullopt;
  const std::string text = engine::Prefs::GetString(key);
  engine::Prefs::DeleteKey(key);
  auto stored = nlohmann::json::parse(text, nullptr, false);
  if (!stored.is_object() || !stored.contains("events") || !stored["events"].is_array()) {
    engine::log::Error(std::string("QarnSDK.") + what + ": kept events are unreadable (not a list of events), dropped them");
    return std::nullopt;
  }
  return std::move(stored["events"]);
}

void StoreKeptEvents(const char* key, nlohmann::ordered_json events) {
  if (events.empty()) return;
  const nlohmann::ordered_json stored{{"version", kStoreVersion}, {"events", std::move(events)}};
  engine::Prefs::SetString(key, stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace com::qarn::sdk
