/*
 * Tells the component registry how to fill the two ad components from authored scene data.
 */
#include "ads/AdTypes.h"

#include "ads/AdManager.h"
#include "ads/TableManager.h"
#include "engine/core/ComponentRegistry.h"

void RegisterAdTypes() {
  static bool done = false;
  if (done) return;
  // Set before registering, so later calls return without touching the registry.
  done = true;
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<AdManager>("AdManager")
      .Field("IsDebug", &AdManager::IsDebug)
      .Field("RewardAdUnit", &AdManager::RewardAdUnit)
      .Field("InsertAdUnit", &AdManager::InsertAdUnit)
      .Field("BannerAdUnit", &AdManager::BannerAdUnit)
      .Field("RewardAdDelay", &AdManager::RewardAdDelay);
  // A setter rather than a field: the authored value is a path, while the member holds the loaded
  // asset.
  registry.Register<TableManager>("TableManager")
      .Setter<std::string>("AdCfg", [](TableManager& t, const std::string& path) { t.SetAdCfgPath(path); });
}
