/*
 * Fills the process-wide attribution tokens from a JSON asset. Load fetches the text, parses it,
 * then copies each known member into the instance that Current returns, so a failure before the
 * copying leaves the earlier tokens untouched.
 */
#include "game/Defines.h"

#include <nlohmann/json.hpp>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

Defines::AdjustData& Defines::AdjustData::Current() { return engine::EngineState::Part<AdjustData>(); }

bool Defines::AdjustData::Load(std::string_view path) {
  const auto text = engine::Resources::LoadText(path);
  if (!text) {
    engine::log::Error("AdjustData " + std::string(path) + " not found");
    return false;
  }
  // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
  // fails the next test.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    engine::log::Error("AdjustData " + std::string(path) + " is not a JSON object");
    return false;
  }
  struct Field {
    const char* name;
    std::string* value;
  };
  AdjustData& d = Current();
  const Field fields[] = {{"banner_show", &d.banner_show},   {"banner_tap", &d.banner_tap},
                          {"interstitial_show", &d.interstitial_show},
                          {"interstitial_tap", &d.interstitial_tap},
                          {"video_show", &d.video_show},     {"video_tap", &d.video_tap},
                          {"iap_success", &d.iap_success}};
  // A member that is missing or not text keeps its old value, and Load still returns true.
  for (const Field& f : fields) {
    auto it = json.find(f.name);
    if (it == json.end()) continue;
    if (!it->is_string()) {
      engine::log::Error("AdjustData " + std::string(path) + ": " + f.name + " is not text");
      continue;
    }
    *f.value = it->get<std::string>();
  }
  return true;
}
