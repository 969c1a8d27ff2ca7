/*
 * Checks which component counts as the SDK's instance, how the verbose flag and the network state
 * are read through it, and that the SDK's class-wide values go back with the engine state. The
 * host tests build a frame loop with a configured host, while the reset test hands the shared
 * helper a changing step and a check for each value.
 */
#include "sdk/core/QarnSDK.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/device/FakeDevice.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/HoldOnInitAttribute.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/support/StateReset.h"

namespace {

using com::qarn::sdk::QarnSDK;

TEST(SdkHost, FirstHostStaysTheInstanceAndIsKeptAcrossLoads) {
  sftest::SdkTestHost sdk;
  ASSERT_EQ(QarnSDK::Instance(), sdk.host);
  EXPECT_EQ(sdk.host->GetNode().Name(), "QarnSDK");
  EXPECT_TRUE(sdk.host->GetNode().KeepOnLoad());

  auto& second = sdk.app.GetScene().CreateNode("Second").AddComponent<QarnSDK>();
  EXPECT_EQ(QarnSDK::Instance(), sdk.host);
  EXPECT_EQ(second.GetNode().Name(), "Second");

  // The second component did not become the instance, so destroying it must not clear it. Once the
  // first host is gone, Instance() is null and IsVerboseLog() has to answer false.
  sdk.app.GetScene().DestroyImmediate(second.GetNode());
  EXPECT_EQ(QarnSDK::Instance(), sdk.host);
  sdk.app.GetScene().DestroyImmediate(sdk.host->GetNode());
  EXPECT_EQ(QarnSDK::Instance(), nullptr);
  EXPECT_FALSE(QarnSDK::IsVerboseLog());
}

TEST(SdkHost, VerboseLogAndNetworkComeFromConfigAndDevice) {
  engine::ScopedFakeDevice device;
  sftest::SdkTestHost sdk;
  EXPECT_FALSE(QarnSDK::IsVerboseLog());
  sdk.config->VerboseLog = true;
  EXPECT_TRUE(QarnSDK::IsVerboseLog());
  EXPECT_TRUE(QarnSDK::HasNetwork());
  device->reachability = engine::NetworkReachability::Carrier;
  EXPECT_TRUE(QarnSDK::HasNetwork());
  device->reachability = engine::NetworkReachability::None;
  EXPECT_FALSE(QarnSDK::HasNetwork());
}

// The SDK's class-wide values are parts of the engine state: one reset puts them back.
TEST(SdkStateReset, OneResetPutsEverySdkValueBack) {
  using com::qarn::sdk::ClientHelper;
  // Each entry holds a name, a step that changes the value and a check that must be true after the
  // reset. The clock check just needs a time other than the planted 5.0.
  sftest::ExpectOneResetRestores({
      {"clock", [] { ClientHelper::SetClock([] { return 5.0; }); }, [] { return ClientHelper::GetSeconds() != 5.0; }},
      {"marked classes", [] { com::qarn::sdk::SetHoldOnInitClasses([] { return std::vector<com::qarn::sdk::HoldOnInitClass>{}; }); },
       [] { return !com::qarn::sdk::HoldOnInitClasses().empty(); }},
      {"start-up callbacks", [] { QarnSDK::OnInited().Add([](bool) {}); }, [] { return QarnSDK::OnInited().empty(); }},
  });
}

}  // namespace
