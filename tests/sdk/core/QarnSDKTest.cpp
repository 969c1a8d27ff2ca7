/*
 * Pins down which host object counts as the SDK's single instance, and where its static answers
 * come from. SdkTestHost adds one host to a fresh app and hands it a config that the test still
 * points to, so later edits to that config show up through the static calls.
 */
#include "sdk/core/QarnSDK.h"

#include <gtest/gtest.h>

#include "engine/device/FakeDevice.h"
#include "tests/sdk/core/SdkTestHost.h"

namespace {

using com::qarn::sdk::QarnSDK;

TEST(SdkHost, FirstHostStaysTheInstanceAndIsKeptAcrossLoads) {
  sftest::SdkTestHost sdk;
  ASSERT_EQ(QarnSDK::Instance(), sdk.host);
  EXPECT_EQ(sdk.host->GetNode().Name(), "QarnSDK");
  EXPECT_TRUE(sdk.host->GetNode().KeepOnLoad());

  // A later component neither replaces the instance nor renames its node, and destroying it leaves
  // the first host in place.
  auto& second = sdk.app.GetScene().CreateNode("Second").AddComponent<QarnSDK>();
  EXPECT_EQ(QarnSDK::Instance(), sdk.host);
  EXPECT_EQ(second.GetNode().Name(), "Second");

  sdk.app.GetScene().DestroyImmediate(second.GetNode());
  EXPECT_EQ(QarnSDK::Instance(), sdk.host);
  sdk.app.GetScene().DestroyImmediate(sdk.host->GetNode());
  EXPECT_EQ(QarnSDK::Instance(), nullptr);
  // Without an instance there is no config to ask, and the answer is false.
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

}  // namespace
