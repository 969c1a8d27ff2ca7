// The SDK's client information against the desktop helper classes behind the Java bridge:
// the device id exchange works only when both sides share the cipher.
#include <gtest/gtest.h>

#include "engine/device/Companions.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/JavaBridge.h"
#include "sdk/account/Encrypter.h"
#include "sdk/core/ClientHelper.h"

using namespace com::qarn::sdk;

namespace {

class DesktopCompanionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterDesktopCompanions(Encrypter::FormatByte(Encrypter::ENCRYPT_KEY),
                                      Encrypter::FormatByte(Encrypter::ENORYPT_KEY));
  }
  engine::ScopedFakeDevice device;
};

TEST_F(DesktopCompanionsTest, DeviceIdRoundTripsThroughTheSharedCipher) {
  device->uniqueIdentifier = "9f2c-desktop";
  EXPECT_EQ(ClientHelper::GetDeviceId(), "9f2c-desktop");
  // Goes past ClientHelper straight to the bridge: the answer is cipher text, and it carries the
  // device's identifier although the argument names no id.
  auto answer = engine::JavaBridge::CallStatic(engine::DesktopClientHelper::kClassName, "GetUID",
                                               {*Encrypter::AesStr("anything")});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(Encrypter::UnAesStr(*answer), "9f2c-desktop");
}

TEST_F(DesktopCompanionsTest, LanguageAndRegionComeFromTheDesktopLocale) {
  struct Case {
    const char* locale;
    const char* language;
    const char* region;
  };
  // The encoding suffix is dropped and "_" becomes "-"; a locale without a region gives "CN", and
  // "C" has no language.
  for (Case c : {Case{"pt_BR.UTF-8", "pt-BR", "BR"}, Case{"de", "de", "CN"}, Case{"C.UTF-8", "", "CN"}}) {
    SCOPED_TRACE(c.locale);
    device->locale = c.locale;
    EXPECT_EQ(ClientHelper::GetLanguage(), c.language);
    EXPECT_EQ(ClientHelper::GetRegionCode(), c.region);
  }
}

}  // namespace
