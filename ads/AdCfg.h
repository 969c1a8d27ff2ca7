#pragma once
// The ad unit identifiers, a configuration asset ("Config/AdCfg"). Nothing reads them in this
// build. Every member is optional text; a missing asset or member leaves "".
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"

struct AdCfg {
  std::string AndroidRewardAdUnit;
  std::string AndroidBannerAdUnit;
  std::string AndroidInsertAdUnit;
  std::string IOSRewardAdUnit;
  std::string IOSBannerAdUnit;
  std::string IOSInsertAdUnit;

  static constexpr std::string_view kDefaultPath = "Config/AdCfg";
};

// Throws nlohmann::json exceptions on a member that is not text.
void from_json(const nlohmann::ordered_json& j, AdCfg& cfg);

template <>
struct engine::AssetKind<AdCfg> : engine::JsonAssetKind<AdCfg> {};
