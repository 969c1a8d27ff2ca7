#pragma once
// The JSON form in which events are kept in the preference store over a restart: parameters
// as [[name, text], ...] in the map's order.
#include <nlohmann/json.hpp>

#include "analytics/TraceParams.h"

namespace com::qarn::sdk {

nlohmann::ordered_json KeptParams(const TraceParamsPtr& params);
// The parameters read back; none when `json` is not such a list.
TraceParamsPtr ReadKeptParams(const nlohmann::json& json);
// The kept events under `key`, taken out of the store (each goes out at most once from here);
// none, with one error line naming `what`, when the text is not a list of events.
std::optional<nlohmann::json> TakeKeptEvents(const char* key, const char* what);
// Stores `events` under `key` with the format version; an empty list stores nothing.
void StoreKeptEvents(const char* key, nlohmann::ordered_json events);

}  // namespace com::qarn::sdk
