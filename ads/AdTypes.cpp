#include "ads/AdTypes.h"

#include "ads/AdManager.h"
#include "ads/MiGameSDKManager.h"
#include "ads/TableManager.h"
#include "engine/core/ComponentRegistry.h"
#include "game/Outlets.h"

namespace {

// The game's ad outlet: the scene's table and ad managers, while there are some, and the facade.
class AdOutlet final : public outlets::Ads {
 public:
  void LoadTables() override {
    if (TableManager* tables = TableManager::Ince()) tables->Load();
  }
  void Init() override {
    if (AdManager* ads = AdManager::Ince()) ads->Init();
  }
  void LogEvent(const std::string& eventName, const std::string& eventTag, int val) override {
    MiGameSDKManager::Instance().LogEvent(eventName, eventTag, val);
  }
};

}  // namespace

void RegisterAdTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  static AdOutlet outlet;
  outlets::ads = &outlet;
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<AdManager>("AdManager")
      .Field("IsDebug", &AdManager::IsDebug)
      .Field("RewardAdUnit", &AdManager::RewardAdUnit)
      .Field("InsertAdUnit", &AdManager::InsertAdUnit)
      .Field("BannerAdUnit", &AdManager::BannerAdUnit)
      .Field("RewardAdDelay", &AdManager::RewardAdDelay);
  registry.Register<TableManager>("TableManager")
      .Setter<std::string>("AdCfg", [](TableManager& t, const std::string& path) { t.SetAdCfgPath(path); });
}
