/*
 * Drives LocalCache against temporary preferences, where it keeps general values under one key and
 * the login under another, both encrypted. Values stay in memory until Save, while an accepted
 * login is written at once. A restart is played by reopening the preferences and building a new
 * cache, whose constructor loads the values; the login is read on the first GetLoginInfo. Tests
 * that need damaged or chosen content write to Prefs directly, sealed with the same cipher if it
 * is meant to decrypt.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/store/Prefs.h"
#include "sdk/account/Encrypter.h"
#include "sdk/account/LocalCache.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/core/QarnSDK.h"
#include "tests/support/TempDir.h"

using namespace com::qarn::sdk;
using engine::Prefs;
using engine::log::Level;

namespace {

// Fills what a valid login needs: a kind of 0 or more, an open id and a token. Tests blank one of
// these to get a login that is refused. The token's text is distinctive so that the log test can
// search for it, and the "ë" takes a non-ASCII character through JSON and cipher.
LoginInfo ValidLogin() {
  LoginInfo info;
  info.success = true;
  info.account_type = 1;
  info.game_open_id = "open-7";
  info.access_token = "token-SECRET-9";
  AccountInfo data;
  UserInfo user;
  user.idd = 49;
  user.email = "zoë@example.de";
  user.has_markteing = true;
  data.user_list = std::vector<UserInfo>{user};
  SocialInfo social;
  social.SetInfo("google", "g-1", "");
  data.user_social_list = std::vector<SocialInfo>{social};
  info.data = data;
  return info;
}

// Puts chosen JSON behind valid encryption, so that a test reaches the parsing step. The optional
// from AesStr is dereferenced unchecked, so pass only text that encrypts.
std::string Sealed(const std::string& plain) { return *Encrypter::AesStr(plain); }

class LocalCacheTest : public ::testing::Test {
 protected:
  // Turns the SDK's verbose logging on for the rest of the test.
  void Verbose() {
    // The switch is part of the configuration held by a QarnSDK component, so one is placed in
    // this test's own scene.
    auto config = std::make_shared<QarnConfig>();
    config->VerboseLog = true;
    app.GetScene().CreateNode("Host").AddComponent<QarnSDK>().SetConfig(config);
  }

  // Members are built in this order and destroyed in reverse, so the preferences outlive the app
  // and the capture exists only while both do.
  sftest::TempPrefs prefs;
  engine::App app;
  engine::log::Capture logs;
};

TEST_F(LocalCacheTest, ValuesSurviveARestartOnlyThroughSave) {
  {
    // The block ends this cache before the preferences are reopened, so the second cache can know
    // only what Save wrote.
    LocalCache cache;
    cache.Add("name", "Zoë");
    cache.Add({{"empty", ""}, {"level", "12"}});
    cache.Add("level", "13");
    cache.Save();
    cache.Add("unsaved", "x");
  }
  prefs.Reopen();
  LocalCache cache;
  EXPECT_EQ(cache.Get("name", "?"), "Zoë");
  // An empty value counts as present: the default is for missing keys only.
  EXPECT_EQ(cache.Get("empty", "?"), "");
  EXPECT_EQ(cache.Get("level", "?"), "13");
  EXPECT_EQ(cache.Get("unsaved", "?"), "?");
  // Stored as the encrypted dictionary form, never in the clear.
  const std::string stored = Prefs::GetString(LocalCache::PREF_LOCAL_KEY);
  EXPECT_EQ(stored.find("Zo"), std::string::npos);
  // Keys are written in sorted order and each value stands at its key's index; "level" holds the
  // second value it was given.
  EXPECT_EQ(Encrypter::UnAesStr(stored), R"({"keys":["empty","level","name"],"values":["","13","Zoë"]})");
  EXPECT_TRUE(logs.Lines().empty());
}

// ClearVars carries a non-empty value under IOS_EMAIL over and drops everything else, an empty
// email included.
TEST_F(LocalCacheTest, RemoveAndClearVarsKeepingANonEmptyIosEmail) {
  struct Case {
    std::string iosEmail;
    std::map<std::string, std::string> left;
  };
  const Case cases[] = {
      {"me@example.com", {{"ios-emall", "me@example.com"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iosEmail);
    LocalCache cache;
    cache.Add({{"a", "1"}, {"b", "2"}, {LocalCache::IOS_EMAIL, c.iosEmail}});
    cache.Remove("a");
    EXPECT_EQ(cache.Get("a", "gone"), "gone");
    cache.ClearVars();
    cache.Save();
    // A second cache reads the store, so the check covers what Save wrote and not just the first
    // cache's memory.
    LocalCache reloaded;
    for (const char* key : {"a", "b", "ios-emall"}) {
      auto it = c.left.find(key);
      // With the empty email "none" is expected, so a key kept with an empty value would fail
      // here.
      EXPECT_EQ(reloaded.Get(key, "none"), it == c.left.end() ? "none" : it->second) << key;
    }
  }
}

TEST_F(LocalCacheTest, KeysBeyondTheValuesAreNotLoaded) {
  // Keys and values are paired by position. The third key has no partner and is left out, without
  // spoiling the two pairs before it.
  Prefs::SetString(LocalCache::PREF_LOCAL_KEY, Sealed(R"({"keys":["a","b","c"],"values":["1","2"]})"));
  LocalCache cache;
  EXPECT_EQ(cache.Get("a"), "1");
  EXPECT_EQ(cache.Get("b"), "2");
  EXPECT_EQ(cache.Get("c", "none"), "none");
}

TEST_F(LocalCacheTest, LoginIsStoredAtOnceAndReadBackAfterARestart) {
  {
    LocalCache cache;
    // No Save follows: SetLoginInfo alone must bring the login to the store.
    cache.SetLoginInfo(ValidLogin());
    ASSERT_NE(cache.GetLoginInfo(), nullptr);
  }
  prefs.Reopen();
  LocalCache cache;
  std::shared_ptr<LoginInfo> info = cache.GetLoginInfo();
  ASSERT_NE(info, nullptr);
  // Comparing the JSON covers all the members the writer emits in one step.
  EXPECT_EQ(ToJson(*info), ToJson(ValidLogin()));
  EXPECT_EQ(info->GetUserInfo()->email, "zoë@example.de");
  EXPECT_TRUE(info->IsBindSocial(AccountType::Google));
  EXPECT_EQ(cache.GetLoginInfo(), info);  // held, not read again
  const std::string stored = *Encrypter::UnAesStr(Prefs::GetString(LocalCache::PREF_LOGIN_KEY));
  // The member names are checked in the stored text itself, since a name changed in both reader
  // and writer would still pass the round trip above.
  for (const char* member : {"\"success\":true", "\"error\":0", "\"message\":\"\"", "\"account_type\":1",
                             "\"game_open_id\":\"open-7\"", "\"access_token\":\"token-SECRET-9\"", "\"user_list\":[",
                             "\"user_social_list\":["}) {
    EXPECT_NE(stored.find(member), std::string::npos) << member;
  }
}

TEST_F(LocalCacheTest, InvalidLoginChangesNothing) {
  LocalCache cache;
  cache.SetLoginInfo(ValidLogin());
  // The cipher text is kept for comparison, as storing any different login would change it.
  const std::string stored = Prefs::GetString(LocalCache::PREF_LOGIN_KEY);
  // Each of the three breaks one condition only. Kind 0 is itself valid, so this one is refused
  // for its missing token.
  LoginInfo guestWithoutToken = ValidLogin();
  guestWithoutToken.account_type = 0;
  guestWithoutToken.access_token.clear();
  LoginInfo noKind = ValidLogin();
  noKind.account_type = -1;
  LoginInfo noOpenId = ValidLogin();
  noOpenId.game_open_id.clear();
  for (const LoginInfo& invalid : {guestWithoutToken, noKind, noOpenId}) cache.SetLoginInfo(invalid);
  // A null pointer is ignored like an invalid login; it does not clear the one held.
  cache.SetLoginInfo(std::shared_ptr<LoginInfo>());
  ASSERT_NE(cache.GetLoginInfo(), nullptr);
  EXPECT_EQ(cache.GetLoginInfo()->game_open_id, "open-7");
  EXPECT_EQ(Prefs::GetString(LocalCache::PREF_LOGIN_KEY), stored);
}

TEST_F(LocalCacheTest, ClearedLoginStaysNoneUntilAValidOneIsStored) {
  LocalCache cache;
  cache.SetLoginInfo(ValidLogin());
  // Both the held record and its stored key must go, or the next GetLoginInfo would read the login
  // back.
  cache.ClearLoginInfo();
  EXPECT_EQ(cache.GetLoginInfo(), nullptr);
  EXPECT_FALSE(Prefs::HasKey(LocalCache::PREF_LOGIN_KEY));
  prefs.Reopen();
  EXPECT_EQ(LocalCache().GetLoginInfo(), nullptr);
  // While none is held every call reads the store again.
  Prefs::SetString(LocalCache::PREF_LOGIN_KEY, Sealed(ToJson(ValidLogin())));
  ASSERT_NE(cache.GetLoginInfo(), nullptr);
  EXPECT_EQ(cache.GetLoginInfo()->access_token, "token-SECRET-9");
}

TEST_F(LocalCacheTest, CorruptStoredTextGivesNothingLogsAndIsNotDestroyed) {
  struct Case {
    const char* what;
    std::string stored;
    std::optional<std::string> valuesLog;  // line logged when it is the general values
    std::optional<std::string> loginLog;   // line logged when it is the login
  };
  // Each text is tried as the values and then as the login, so "wrong shape" carries a bad member
  // for each: "keys" that is no list and an "account_type" that is no number. Text that is Base64
  // but fails to decrypt is dropped without a line.
  const Case cases[] = {
      {"not Base64", "%%not base64%%", "QarnSDK.Read local secret error:The input is not a valid Base64 text.",
       "QarnSDK.Read login error:The input is not a valid Base64 text."},
      {"not whole blocks", "AAAAAAAAAAAAAAAAAAAA", std::nullopt, std::nullopt},
      {"bad padding", "AAAAAAAAAAAAAAAAAAAAAA==", std::nullopt, std::nullopt},
      {"not JSON", Sealed("{not json"), "QarnSDK.Read local json error:", "QarnSDK.Read logininfo json error:"},
      {"wrong shape", Sealed(R"({"keys":"a","account_type":"one"})"), "QarnSDK.Read local json error:",
       "QarnSDK.Read logininfo json error:"},
  };
  const LoginInfo good = ValidLogin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.Clear();
    // Corrupt values next to a good login.
    Prefs::SetString(LocalCache::PREF_LOCAL_KEY, c.stored);
    // The other store stays good in each half, to show that damage in one does not reach the
    // other.
    Prefs::SetString(LocalCache::PREF_LOGIN_KEY, Sealed(ToJson(good)));
    {
      LocalCache cache;
      EXPECT_EQ(cache.Get("keys", "none"), "none");
      ASSERT_NE(cache.GetLoginInfo(), nullptr);
      EXPECT_EQ(cache.GetLoginInfo()->game_open_id, "open-7");
    }
    // A corrupt login next to good values.
    Prefs::SetString(LocalCache::PREF_LOCAL_KEY, Sealed(R"({"keys":["k"],"values":["v"]})"));
    Prefs::SetString(LocalCache::PREF_LOGIN_KEY, c.stored);
    {
      LocalCache cache;
      EXPECT_EQ(cache.Get("k"), "v");
      EXPECT_EQ(cache.GetLoginInfo(), nullptr);
    }
    EXPECT_EQ(Prefs::GetString(LocalCache::PREF_LOGIN_KEY), c.stored);  // reading destroys nothing

    const std::vector<engine::log::Line> lines = logs.Lines();
    std::vector<std::string> expected;
    for (const auto& line : {c.valuesLog, c.loginLog})
      if (line) expected.push_back(*line);
    // The values are tried first, so their line comes first. This must be an ASSERT, because the
    // loop below indexes both lists by the same count.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].level, Level::Warning);
      // Only the start is compared; the parser's own detail may follow the prefix.
      EXPECT_EQ(lines[i].text.rfind(expected[i], 0), 0u) << lines[i].text;
    }
  }
}

TEST_F(LocalCacheTest, VerboseLinesNeverShowTheToken) {
  Verbose();
  LocalCache cache;
  cache.Add("k", "v");
  cache.Remove("k");
  cache.ClearVars();
  // Saving after ClearVars is why the expected line further down shows empty lists.
  cache.Save();
  cache.SetLoginInfo(ValidLogin());
  cache.GetLoginInfo();
  cache.ClearLoginInfo();
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.Cache.Add:k, v"));
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.Cache.Remove:k"));
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.Cache.Clear."));
  EXPECT_TRUE(logs.Has(Level::Info, R"(QarnSDK.Cache.Save:{"keys":[],"values":[]})"));
  // ToString(true) is the form meant for the log; the search for the token below shows that it
  // leaves the token out.
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.SetLoginInfo:" + ValidLogin().ToString(true)));
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.GetLoginInfo:" + ValidLogin().ToString(true)));
  EXPECT_TRUE(logs.Has(Level::Info, "QarnSDK.ClearLoginInfo."));
  EXPECT_FALSE(logs.Contains("token-SECRET-9"));

  // After a restart the stored text is shown as it is read.
  logs.Clear();
  LocalCache reloaded;
  EXPECT_TRUE(logs.Has(Level::Info, R"(QarnSDK.Read local cache:{"keys":[],"values":[]})"));
}

// Makes much the same calls with Verbose left out, so an informational line that ignores the
// switch shows up here.
TEST_F(LocalCacheTest, QuietWithoutVerboseLogging) {
  LocalCache cache;
  cache.Add("k", "v");
  cache.Save();
  cache.SetLoginInfo(ValidLogin());
  cache.GetLoginInfo();
  cache.ClearLoginInfo();
  LocalCache reloaded;
  EXPECT_TRUE(logs.Lines().empty());
}

}  // namespace
