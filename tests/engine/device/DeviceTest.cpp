/*
 * Checks what calls by class and method name get back on a desktop, how messages return through
 * the bridge, and how device facts are worked out. Most cases use a fixture with a fake device and
 * a log capture, made anew for each test. Sent messages stay queued until DeliverMessages runs, so
 * tests first check that nothing has arrived and then deliver. The last two cases leave the
 * fixture out: one feeds change notices to a reachability cache through a socket pair, the other
 * reads the real machine.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/device/Companions.h"
#include "engine/device/Device.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/JavaBridge.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// The companions are registered with this pair and Decrypt() reads with it, so both sides must use
// the same one.
const std::vector<std::uint8_t> kKey(16, 0x4b);
const std::vector<std::uint8_t> kIv(16, 0x49);

// Returns a marker text for the step that failed, so a failed comparison shows whether the Base64
// or the decryption was wrong.
std::string Decrypt(const std::string& base64) {
  auto cipher = crypto::Base64Decode(base64);
  if (!cipher) return "<not base64>";
  auto plain = crypto::Aes128CbcDecrypt(kKey, kIv, *cipher);
  return plain ? crypto::AsText(*plain) : "<no plain text>";
}

class DeviceTest : public ::testing::Test {
 protected:
  ScopedFakeDevice device;
  log::Capture logs;
};

TEST_F(DeviceTest, LocaleGivesLanguageTagAndRegion) {
  struct Case {
    const char* locale;
    const char* tag;
    const char* region;
  };
  // The part from `.` or `@` on is dropped and letter case is put right: "EN_us" gives "en-US" and
  // "US". An empty region leaves the language alone, while a malformed language such as "x1" voids
  // the region as well.
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE", "DE"}, {"pt_BR@euro", "pt-BR", "BR"}, {"EN_us", "en-US", "US"},
      {"fr", "fr", ""},               {"es_419.UTF-8", "es-419", "419"}, {"C", "", ""},
      {"C.UTF-8", "", ""},            {"POSIX", "", ""},               {"", "", ""},
      {"de_", "de", ""},              {"x1_DE", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(LanguageTagOfLocale(c.locale), c.tag);
    EXPECT_EQ(RegionOfLocale(c.locale), c.region);
  }
}

TEST_F(DeviceTest, ClientHelperAnswersFromTheDeviceFacts) {
  // Registered before the facts are set, so the answers must be read from the device at call time.
  RegisterDesktopCompanions(kKey, kIv);
  device->uniqueIdentifier = "stable-id-42";
  device->locale = "it_CH.UTF-8";
  const JavaArgs argument{std::string("candidate")};
  auto uid = JavaBridge::CallStatic(DesktopClientHelper::kClassName, "GetUID", argument);
  ASSERT_TRUE(uid.has_value());
  EXPECT_EQ(Decrypt(*uid), "stable-id-42");
  EXPECT_EQ(JavaBridge::CallStatic(DesktopClientHelper::kClassName, "getLanguage"), "it-CH");
  EXPECT_EQ(JavaBridge::CallStatic(DesktopClientHelper::kClassName, "getRegionCode"), "CH");

  // Without an id of its own it hands back the caller's candidate, in the same form.
  device->uniqueIdentifier.clear();
  EXPECT_EQ(JavaBridge::CallStatic(DesktopClientHelper::kClassName, "GetUID", argument), "candidate");
}

TEST_F(DeviceTest, ClientHelperRefusesWrongArgumentsAndUnknownMethods) {
  RegisterDesktopCompanions(kKey, kIv);
  // No argument, one of the wrong type, and one too many.
  for (const JavaArgs& args : {JavaArgs{}, JavaArgs{true}, JavaArgs{std::string("a"), std::string("b")}}) {
    EXPECT_FALSE(JavaBridge::CallStatic(DesktopClientHelper::kClassName, "GetUID", args).has_value());
  }
  EXPECT_FALSE(JavaBridge::CallStatic(DesktopClientHelper::kClassName, "getSecret").has_value());
  EXPECT_TRUE(logs.Has(log::Level::Warning, "JavaBridge: no method com.qarn.common.ClientHelper.getSecret"));
}

TEST_F(DeviceTest, GoogleLoginAnswersLaterWithTheFailureSequence) {
  RegisterDesktopCompanions(kKey, kIv);
  std::vector<std::string> received;
  JavaBridge::RegisterReceiver("QarnSDK", "OnQarnEventHandler",
                               [&](const std::string& message) { received.push_back(message); });
  const JavaArgs args{true, std::string("client-id")};
  // The call itself returns nothing; the outcome comes as six queued messages, one for each
  // expected text.
  EXPECT_FALSE(JavaBridge::CallStatic(DesktopGoogleLogin::kClassName, "Login", args).has_value());
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(JavaBridge::DeliverMessages(), 6u);
  const std::vector<std::string> expected{"event_begin", "Google Login", "False", "17",
                                          "Google sign-in is not available on the desktop", "event_finish"};
  EXPECT_EQ(received, expected);
}

TEST_F(DeviceTest, BridgeLogsMissingClassesWithoutTheirArguments) {
  EXPECT_FALSE(JavaBridge::CallStatic("com.example.Missing", "Run", {std::string("secret-arg")}).has_value());
  EXPECT_TRUE(logs.Has(log::Level::Warning, "JavaBridge: no class com.example.Missing for Run"));
  EXPECT_FALSE(logs.Contains("secret-arg"));
}

TEST_F(DeviceTest, ScriptedClassRecordsItsCalls) {
  auto fake = std::make_shared<JavaMethodTable>();
  fake->Answer("getLanguage", "ja-JP");
  fake->Define("GetUID", [](const JavaArgs& args) { return std::get<std::string>(args.at(0)) + "!"; });
  JavaBridge::RegisterClass("com.qarn.common.ClientHelper", fake);
  EXPECT_EQ(JavaBridge::CallStatic("com.qarn.common.ClientHelper", "getLanguage"), "ja-JP");
  EXPECT_EQ(JavaBridge::CallStatic("com.qarn.common.ClientHelper", "GetUID", {std::string("x")}), "x!");
  EXPECT_EQ(fake->CallCount("GetUID"), 1u);
  // Calls are kept in order across methods, so index 1 is the GetUID call.
  ASSERT_EQ(fake->Calls().size(), 2u);
  EXPECT_EQ(std::get<std::string>(fake->Calls()[1].args.at(0)), "x");
}

TEST_F(DeviceTest, MessagesFromOtherThreadsArriveInOrderBetweenFrames) {
  std::vector<std::string> received;
  JavaBridge::RegisterReceiver("Host", "On", [&](const std::string& m) {
    received.push_back(m);
    if (m == "9") JavaBridge::SendMessage("Host", "On", "sent while delivering");
  });
  std::thread sender([] {
    for (int i = 0; i < 10; ++i) JavaBridge::SendMessage("Host", "On", std::to_string(i));
    JavaBridge::SendMessage("Nobody", "On", "hidden text");
  });
  // After the join the sends are complete. `received` is touched by this thread alone, as delivery
  // happens here, so it needs no lock.
  sender.join();
  EXPECT_TRUE(received.empty());
  // Ten messages for Host and one for Nobody: a message without a receiver is still counted.
  EXPECT_EQ(JavaBridge::DeliverMessages(), 11u);
  ASSERT_EQ(received.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(received[static_cast<std::size_t>(i)], std::to_string(i));
  EXPECT_TRUE(logs.Has(log::Level::Warning, "JavaBridge: no receiver Nobody.On for a message"));
  EXPECT_FALSE(logs.Contains("hidden text"));
  // What a receiver sends waits for the next delivery.
  EXPECT_EQ(JavaBridge::PendingMessages(), 1u);
  JavaBridge::DeliverMessages();
  EXPECT_EQ(received.back(), "sent while delivering");
}

TEST_F(DeviceTest, ReceiverMayUnregisterItselfWhileDelivering) {
  int calls = 0;
  JavaBridge::RegisterReceiver("Host", "On", [&](const std::string&) {
    ++calls;
    // Removes the entry whose function is running, so the delivery must not depend on it staying
    // registered. "b" is already queued by then and finds no receiver, which leaves `calls` at 1.
    JavaBridge::UnregisterReceiver("Host");
  });
  JavaBridge::SendMessage("Host", "On", "a");
  JavaBridge::SendMessage("Host", "On", "b");
  JavaBridge::DeliverMessages();
  EXPECT_EQ(calls, 1);
}

// The kept answer is worked out again after each change notice (however many arrived at
// once), never without one; without a way to hear of changes every query works it out.
TEST(ReachabilityCacheTest, AnswersAgainOnlyAfterAChangeNotice) {
  int ends[2];
  // Datagrams keep notices separate, so two sends leave two to be read. The cache listens on
  // ends[0] and the test writes to ends[1].
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, ends), 0);
  ReachabilityCache cache(ends[0]);
  int asked = 0;
  NetworkReachability now = NetworkReachability::LocalNetwork;
  const auto compute = [&] {
    ++asked;
    return now;
  };
  const auto notice = [&] { ASSERT_EQ(::send(ends[1], "n", 1, 0), 1); };

  EXPECT_EQ(cache.Get(compute), NetworkReachability::LocalNetwork);
  // The network changes without a notice, so the old answer must stand.
  now = NetworkReachability::None;
  EXPECT_EQ(cache.Get(compute), NetworkReachability::LocalNetwork);
  EXPECT_EQ(asked, 1);
  // Both notices must be used up by the next query; one left behind would raise `asked` to 3 at
  // the query after it.
  notice();
  notice();
  EXPECT_EQ(cache.Get(compute), NetworkReachability::None);
  EXPECT_EQ(cache.Get(compute), NetworkReachability::None);
  EXPECT_EQ(asked, 2);
  now = NetworkReachability::LocalNetwork;
  notice();
  EXPECT_EQ(cache.Get(compute), NetworkReachability::LocalNetwork);
  EXPECT_EQ(asked, 3);
  ::close(ends[1]);

  ReachabilityCache deaf(-1);
  asked = 0;
  for (int i = 0; i < 3; ++i) deaf.Get(compute);
  EXPECT_EQ(asked, 3);
}

TEST(DesktopDeviceTest, IdentifierIsStableAndHidesTheMachineId) {
  sftest::TempPrefs prefs;  // where a machine without an id keeps its random one
  DesktopDeviceFacts facts;
  const std::string id = facts.UniqueIdentifier();
  EXPECT_EQ(id, facts.UniqueIdentifier());
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  std::ifstream in("/etc/machine-id");
  std::string machine;
  // A machine id is normally 32 lower-case hex digits too, so the checks of form above would let
  // it through; this comparison rules it out. It is skipped where the file is missing or empty.
  if (in && std::getline(in, machine) && !machine.empty()) {
    EXPECT_NE(id, machine);
  }
}

}  // namespace
