/*
 * Copies the ad unit texts from a JSON object into an AdCfg; a key that is absent leaves the
 * member as it was, so reading into a filled object merges.
 */
#include "ads/AdCfg.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::ordered_json& j, AdCfg& cfg) {
  auto text = [&j](const char* key, std::string& out) {
    if (j.contains(key)) out = j.at(key).get<std::string>();
  };
  text("AndroidRewardAdUnit", cfg.AndroidRewardAdUnit);
  text("AndroidBannerAdUnit", cfg.AndroidBannerAdUnit);
  text("AndroidInsertAdUnit", cfg.AndroidInsertAdUnit);
  text("IOSRewardAdUnit", cfg.IOSRewardAdUnit);
  text("IOSBannerAdUnit", cfg.IOSBannerAdUnit);
  text("IOSInsertAdUnit", cfg.IOSInsertAdUnit);
}
