/*
 * Fills the static event tokens from a JSON asset, giving up before any token is touched if the
 * asset is absent or not an object, and afterwards treating each member on its own.
 */
#include "game/Defines.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

bool Defines::AdjustData::Load(std::string_view path) {
  const auto text = engine::Resources::LoadText(path);
  if (!text) {
    engine::log::Error("AdjustData " + std::string(path) + " not found");
    return false;
  }
  // With exceptions turned off, bad syntax gives a discarded value, which is not an object, so the
  // test below covers it too.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    engine::log::Error("AdjustData " + std::string(path) + " is not a JSON object");
    return false;
  }
  struct Field {
    const char* name;
    std::string* value;
  };
  const Field fields[] = {{"banner_show", &banner_show},   {"banner_tap", &banner_tap},
                          {"interstitial_show", &interstitial_show},
                          {"interstitial_tap", &interstitial_tap},
                          {"video_show", &video_show},     {"video_tap", &video_tap},
                          {"iap_success", &iap_success}};
  for (const Field& f : fields) {
    auto it = json.find(f.name);
    if (it == json.end()) continue;
    if (!it->is_string()) {
      engine::log::Error("AdjustData " + std::string(path) + ": " + f.name + " is not text");
      continue;
    }
    *f.value = it->get<std::string>();
  }
  // Also reached when members were absent or not text; those tokens keep their earlier values.
  return true;
}
