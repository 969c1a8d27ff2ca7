/*
 * Pins down the text and JSON forms of the SDK's records and the rules for loading its
 * configuration. Records are filled in code or parsed from literal JSON and then compared with
 * expected text, so a changed member order or name fails. The text depends on a verbose flag,
 * which is passed in, taken from the host or read from the configuration itself. The loading tests
 * swap the resource roots and read warnings through a log capture.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "sdk/account/AccountType.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/core/Define.h"
#include "sdk/core/InfoAttribute.h"
#include "sdk/core/JsonRecord.h"
#include "sdk/core/QarnConfig.h"
#include "sdk/core/Serialization.h"
#include "sdk/web/LocationInfo.h"
#include "sdk/web/ResultInfo.h"
#include "sdk/web/WebAPI.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServices.h"

namespace {

using namespace com::qarn::sdk;

LocationInfo Berlin() {
  LocationInfo location;
  location.ip = "10.0.0.1";
  location.country_code = "DE";
  location.country = "Germany";
  location.state = "Berlin";
  location.city = "Berlin";
  return location;
}

LoginInfo SampleLogin() {
  LoginInfo login;
  login.success = true;
  login.account_type = 5;
  login.game_open_id = "open-77";
  login.access_token = "tok-secret";
  login.UpdateSocialInfo(AccountType::Facebook, "fb-1", "a@b.cd");
  return login;
}

TEST(RecordText, LocationInfo) {
  EXPECT_EQ(Berlin().ToString(false),
            "[LocationInfo:ip=10.0.0.1, country_code=DE, country=Germany, state=Berlin, city=Berlin]");
}

struct RenderCase {
  bool verbose;
  const char* expected;
};

class LoginText : public testing::TestWithParam<RenderCase> {};

// Both expected texts end with success, error and message, after the record's own account_type and
// data. The verbose text differs by game_open_id=open-77 alone, and tok-secret is missing from
// both.
TEST_P(LoginText, OwnMembersFirstAndTokenNeverShown) {
  EXPECT_EQ(SampleLogin().ToString(GetParam().verbose), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Verbosity, LoginText,
    testing::Values(
        RenderCase{false,
                   "[LoginInfo:account_type=5, data=[AccountInfo:user_list=, user_social_list=[[SocialInfo:"
                   "social_type=facebook, open_id=fb-1, social_email=a@b.cd]]], success=true, error=0, message=]"},
        RenderCase{true,
                   "[LoginInfo:account_type=5, game_open_id=open-77, data=[AccountInfo:user_list=, "
                   "user_social_list=[[SocialInfo:social_type=facebook, open_id=fb-1, social_email=a@b.cd]]], "
                   "success=true, error=0, message=]"}));

TEST(RecordText, FollowsTheHostsVerboseSetting) {
  // ToString() without an argument gets no flag from the caller, so a host with a configuration
  // stands behind it here. The same login object prints differently once VerboseLog changes, which
  // shows that the flag is read at the call and not when the record is filled.
  sftest::SdkTestHost sdk;
  const LoginInfo login = SampleLogin();
  EXPECT_EQ(login.ToString().find("open-77"), std::string::npos);
  sdk.config->VerboseLog = true;
  EXPECT_NE(login.ToString().find("game_open_id=open-77"), std::string::npos);
  EXPECT_EQ(login.ToString().find("tok-secret"), std::string::npos);
}

TEST(RecordText, RegionListsAndAbsentMembers) {
  InitializeInfo init;
  // data is optional and has to be created before its list can be set. The two equal regions show
  // how list items are joined by a comma and a space, and the unset regex prints as an empty value
  // instead of being left out.
  init.data.emplace();
  RegionInfo cn;
  cn.idd = 86;
  cn.name = "China";
  cn.iso2 = "CN";
  init.data->country_list = std::vector<RegionInfo>{cn, cn};
  EXPECT_EQ(init.ToString(false),
            "[InitializeInfo:data=[RegionArray:country_list=[[RegionInfo:idd=86, name=China, iso2=CN, regex=], "
            "[RegionInfo:idd=86, name=China, iso2=CN, regex=]]], success=false, error=0, message=]");
  EXPECT_EQ(InitializeInfo().ToString(false), "[InitializeInfo:data=, success=false, error=0, message=]");
}

TEST(RecordText, ConfigHidesMarkedMembersUnlessItsVerboseLogIsOn) {
  QarnConfig config;
  config.GooleClientId = "google-client";
  config.WebUrl = "https://a.example/ums/";
  config.SetClientInfo("dev", "en", "DE");
  config.SetLocaltion(Berlin());
  const std::string quiet = config.ToString();
  EXPECT_EQ(quiet.find("google-client"), std::string::npos);
  EXPECT_EQ(quiet.find("VerboseLog"), std::string::npos);
  // rfind with start position 0 can match at the very beginning only, so a result of 0 means the
  // text starts with this prefix. Timeout=30 is the default, as the test sets no timeout.
  EXPECT_EQ(quiet.rfind("[QarnConfig:AppId=, UseGUI=false, WebUrl=https://a.example/ums/, Timeout=30,", 0), 0u)
      << quiet;
  EXPECT_NE(quiet.find("RegionInfos=, language=en, region_code=DE, device_id=dev, card_id=, location=[LocationInfo:"),
            std::string::npos)
      << quiet;
  config.VerboseLog = true;
  const std::string loud = config.ToString();
  EXPECT_EQ(loud.rfind("[QarnConfig:VerboseLog=true, AppId=", 0), 0u) << loud;
  EXPECT_NE(loud.find("GooleClientId=google-client"), std::string::npos);
}

TEST(InfoRecords, AccountTypesCarryWireNamesAndCodes) {
  struct Case {
    AccountType type;
    const char* name;
    int code;
  };
  const Case cases[] = {{AccountType::None, "none", -1},       {AccountType::Guest, "guest", 0},
                        {AccountType::Email, "email", 1},      {AccountType::Phone, "mobile", 2},
                        {AccountType::Google, "google", 3},    {AccountType::Apple, "apple", 4},
                        {AccountType::Facebook, "facebook", 5}, {AccountType::UnKnow, "unknow", 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(__InternalInfoAttribute::GetInfo(c.type), c.name);
    EXPECT_EQ(__InternalInfoAttribute::GetCode(c.type), c.code);
    EXPECT_EQ(__InternalInfoAttribute::GetCode(c.type), static_cast<int>(c.type));
  }
  // An undeclared value such as 42 yields an empty name and code 0. Guest has code 0 too, so the
  // code alone does not tell the two apart.
  EXPECT_EQ(__InternalInfoAttribute::GetInfo(static_cast<AccountType>(42)), "");
  EXPECT_EQ(__InternalInfoAttribute::GetCode(static_cast<AccountType>(42)), 0);
}

TEST(InfoRecords, WebApiPathsAndKinds) {
  EXPECT_EQ(__InternalInfoAttribute::GetInfo(WebAPI::Login), "api/login");
  EXPECT_EQ(__InternalInfoAttribute::GetCode(WebAPI::Login), 1);
  EXPECT_EQ(__InternalInfoAttribute::GetInfo(WebAPI::Delete), "api/delUser");
  EXPECT_EQ(__InternalInfoAttribute::GetCode(WebAPI::CheckUseable), 0);
  EXPECT_EQ(__InternalInfoAttribute::GetName(WebAPI::FindBackPassword), "FindBackPassword");
  EXPECT_EQ(__InternalInfoAttribute::GetName(static_cast<WebAPI>(99)), "");
  // Every member is listed once, in value order.
  int expected = 0;
  // The counter is the value the next entry must have: a gap, a repeat or a swapped pair makes a
  // comparison fail, and the final 16 catches entries lacking at the end.
  for (const auto& member : InfoRecords(WebAPI{})) EXPECT_EQ(static_cast<int>(member.value), expected++);
  EXPECT_EQ(expected, 16);
}

TEST(SerializationJson, ListForm) {
  const Serialization<std::string> list(std::vector<std::string>{"a", "b"});
  EXPECT_EQ(ToJson(list), R"({"target":["a","b"]})");
  auto read = FromJson<Serialization<int>>(R"({"target":[3,1,2]})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ToList(), (std::vector<int>{3, 1, 2}));
}

TEST(SerializationJson, DictionaryForm) {
  const Serialization<std::string, std::string> dict(std::map<std::string, std::string>{{"k1", "v1"}, {"k2", "v2"}});
  EXPECT_EQ(ToJson(dict), R"({"keys":["k1","k2"],"values":["v1","v2"]})");

  struct Case {
    const char* json;
    std::map<std::string, std::string> expected;
  };
  // Keys and values are two parallel arrays, paired by index up to the shorter one: three keys
  // with two values give a and b, and c is dropped. A repeated key keeps its last value, so a,a
  // with 1,2 gives a=2, and absent arrays give an empty dictionary.
  const Case cases[] = {
      {R"({"keys":["a","b","c"],"values":["1","2"]})", {{"a", "1"}, {"b", "2"}}},  // more keys than values
      {R"({"keys":["a"],"values":["1","2"]})", {{"a", "1"}}},
      {R"({"keys":["a","a"],"values":["1","2"]})", {{"a", "2"}}},
      {R"({})", {}},
  };
  for (const Case& c : cases) {
    auto read = FromJson<Serialization<std::string, std::string>>(c.json);
    ASSERT_TRUE(read) << c.json;
    EXPECT_EQ(read->ToDictionary(), c.expected) << c.json;
  }
  std::string error;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument. The error text must name the element that does not fit, here the number 1 at keys[0]
  // where a string is expected.
  EXPECT_FALSE((FromJson<Serialization<std::string, std::string>>(R"({"keys":[1],"values":["x"]})", &error)));
  EXPECT_NE(error.find("keys[0]"), std::string::npos) << error;
}

TEST(ConfigAsset, ShippedAssetLoadsWithAbsoluteAddresses) {
  // The shipped asset, not the tests' service layer in front of it.
  std::vector<std::filesystem::path> shipped = engine::Resources::Roots();
  std::erase(shipped, sftest::ServiceLayer());
  engine::Resources::SetRoots(shipped);
  sftest::SdkTestHost sdk;
  // Taking the test's configuration away makes GetConfig() load the shipped asset; with it in
  // place the checks below would read the values set up by the test host.
  sdk.host->SetConfig(nullptr);
  const QarnConfig& config = sdk.host->GetConfig();
  EXPECT_EQ(config.Timeout, 30);
  EXPECT_TRUE(config.LoginOnRegist);
  EXPECT_FALSE(config.VerboseLog);
  EXPECT_EQ(config.WebUrl.rfind("https://", 0), 0u);
  EXPECT_NE(config.WebUrl.find("/ums"), std::string::npos);
  EXPECT_NE(config.TracerReportUrl.find("/api/client_log"), std::string::npos);
  EXPECT_EQ(config.LocationUrl.rfind("http", 0), 0u);
  EXPECT_NE(config.LocationUrl.find("/api/client"), std::string::npos);
  EXPECT_EQ(&sdk.host->GetConfig(), &config);  // loaded once
}

// The asset's text is kept by the resource cache, but every load is a configuration of its
// own (start-up writes into it), checked and reported as before, and new asset roots give
// the asset found there.
TEST(ConfigAsset, EachLoadIsItsOwnConfigurationFromTheAssetOfTheCurrentRoots) {
  // The roots outlive this test, so the original list is saved here and put back at the end; later
  // tests would otherwise look for assets in the temporary directory.
  const std::vector<std::filesystem::path> roots = engine::Resources::Roots();
  sftest::TempDir dir;
  const std::string file = std::string(Define::CONFIG_ASSET_NAME) + ".json";
  dir.Write(file, R"({"AppId":"first","Colour":"red"})");
  engine::Resources::SetRoots({dir.Path()});
  engine::log::Capture logs;
  const std::string unknown = "QarnSDK.Config: asset QarnSDK-Config has unknown member Colour.";

  auto first = QarnConfig::Load(Define::CONFIG_ASSET_NAME);
  ASSERT_TRUE(first);
  // These writes stand for what start-up does to a loaded configuration. The second load must
  // still say AppId first and have an empty device id, so neither change may reach the kept text.
  first->SetClientInfo("dev-1", "de", "DE");
  first->AppId = "changed";
  auto second = QarnConfig::Load(Define::CONFIG_ASSET_NAME);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->AppId, "first");
  EXPECT_EQ(second->device_id(), "");
  std::size_t warned = 0;
  for (const auto& line : logs.Lines()) warned += line.text == unknown;
  EXPECT_EQ(warned, 2u);

  dir.Write(file, R"({"AppId":"second"})");
  engine::Resources::SetRoots({dir.Path()});
  auto third = QarnConfig::Load(Define::CONFIG_ASSET_NAME);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->AppId, "second");
  engine::Resources::SetRoots(roots);
}

TEST(ConfigAsset, MissingMembersKeepDefaultsAndBadOnesAreReported) {
  engine::log::Capture logs;
  // One text mixes a good member, an out-of-range one and an unknown one. Timeout 90 is cut to the
  // upper limit 60 and does not fall back to the default 30.
  auto partial = QarnConfig::Parse(R"({"AppId":"app-1","Timeout":90,"Colour":"red"})", "Test");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->AppId, "app-1");
  EXPECT_EQ(partial->Timeout, 60);
  EXPECT_TRUE(partial->LoginOnRegist);
  // Addresses the asset leaves out are the services' own, not empty.
  EXPECT_EQ(partial->WebUrl.rfind("https://", 0), 0u);
  EXPECT_TRUE(partial->WebUrl.ends_with("/ums")) << partial->WebUrl;
  EXPECT_EQ(partial->TracerReportUrl, Define::TRACE_DEFAULT_URL);
  EXPECT_TRUE(partial->TracerReportUrl.ends_with("/api/client_log")) << partial->TracerReportUrl;
  EXPECT_EQ(partial->LocationUrl.rfind("http", 0), 0u);
  EXPECT_TRUE(logs.Has(engine::log::Level::Warning, "QarnSDK.Config: Timeout 90 is outside 0 to 60, using 60."));
  EXPECT_TRUE(logs.Has(engine::log::Level::Warning, "QarnSDK.Config: asset Test has unknown member Colour."));

  // A member of the wrong type, broken JSON and a missing asset give no configuration at all,
  // unlike the out-of-range and unknown members above, which cost just a warning.
  EXPECT_FALSE(QarnConfig::Parse(R"({"UseGUI":"yes"})", "Test"));
  EXPECT_TRUE(logs.Contains("QarnSDK.Config: asset Test is not valid: member 'UseGUI'"));
  EXPECT_FALSE(QarnConfig::Parse("{", "Test"));
  EXPECT_FALSE(QarnConfig::Load("NoSuchConfig"));
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK.Config: asset NoSuchConfig not found."));
}

TEST(ConfigAsset, ClientInfoLogLine) {
  engine::log::Capture logs;
  QarnConfig config;
  config.SetClientInfo("dev-1", "de", "DE");
  EXPECT_TRUE(logs.Has(engine::log::Level::Info, "QarnSDK.id = dev-1"));
  config.VerboseLog = true;
  config.SetClientInfo("dev-2", "fr", "FR");
  EXPECT_TRUE(logs.Has(engine::log::Level::Info, "QarnSDK.ClientInfo: language = fr, region = FR, device_id = dev-2"));
  EXPECT_EQ(config.device_id(), "dev-2");
  EXPECT_EQ(config.language(), "fr");
  EXPECT_EQ(config.region_code(), "FR");
}

}  // namespace
