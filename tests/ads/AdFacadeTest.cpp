// The ad facade and the scene's ad components: inert, with Init calling back at once.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "ads/AdTypes.h"
#include "ads/MiGameSDK.h"
#include "ads/MiGameSDKManager.h"
#include "ads/TableManager.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace {

using Trigger = MiGameSDKManager::AdTrigger;

// The counter is read straight after Init with no frame stepped in between, so a callback that was
// merely queued would fail the test.
TEST(AdFacadeTest, InitCallsBackAtOnceAndNoAdIsEverReadyOrRewarded) {
  MiGameSDKManager& ads = MiGameSDKManager::Instance();
  int inits = 0;
  ads.Init([&] { ++inits; });
  EXPECT_EQ(inits, 1);
  ads.Init(nullptr);  // no callback: nothing to call, nothing kept
  EXPECT_FALSE(ads.m_OnInitBack);
  EXPECT_EQ(inits, 1);

  bool rewarded = false, closed = false;
  // Both flags are shared by the four triggers and checked after the loop, so one callback from
  // any of them is enough to fail.
  for (Trigger t : {Trigger::normal, Trigger::replay, Trigger::settlement, Trigger::tools}) {
    EXPECT_FALSE(ads.IsVideoAdReady(t));
    ads.ShowVideoAd(t, [&] { rewarded = true; });
    ads.ShowInterAd(t, [&] { closed = true; });
  }
  EXPECT_FALSE(ads.IsInterAdReady());
  EXPECT_FALSE(rewarded);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(ads.GetMiGameSDK().IsVideoAdReady());
  // Comparing addresses shows that the manager hands out the singleton itself and not a copy.
  EXPECT_EQ(&ads.GetMiGameSDK(), &MiGameSDK::Instance());
}

// Ince() follows the component added last: the second AdManager takes over while the first still
// exists in the scene.
TEST(AdFacadeTest, SceneComponentsNameTheNewestAndLoadTheAdConfiguration) {
  RegisterAdTypes();
  engine::App app;
  auto& first = app.GetScene().CreateNode("Ads").AddComponent<AdManager>();
  EXPECT_EQ(AdManager::Ince(), &first);
  auto& newer = app.GetScene().CreateNode("Ads2").AddComponent<AdManager>();
  EXPECT_EQ(AdManager::Ince(), &newer);

  auto& tables = app.GetScene().CreateNode("Tables").AddComponent<TableManager>();
  EXPECT_EQ(TableManager::Ince(), &tables);
  tables.SetAdCfgPath("Config/AdCfg");
  // Fatal because the next line dereferences the configuration.
  ASSERT_NE(tables.AdCfg, nullptr);
  EXPECT_EQ(tables.AdCfg->AndroidRewardAdUnit, "");
  // Nothing is checked afterwards; the call just has to return normally.
  tables.Load();
}

}  // namespace
