// The Firebase, Adjust and Facebook backends over scripted partner clients.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include "analytics/AdjustHelper.h"
#include "analytics/FirebaseHelper.h"
#include "sdk/account/FacebookHelper.h"

namespace {

using namespace com::qarn::sdk;
using engine::log::Level;
using testing::ElementsAre;
using Param = std::pair<std::string, std::string>;

// Builds the shared map that a helper takes in SetTraceInfo, from the game's event key to the
// partner's own name or token. In these tests {"Level_start", "level_begin"} makes the key
// Level_start go out as level_begin.
std::shared_ptr<const TraceMap> Map(std::initializer_list<TraceMap::value_type> entries) {
  return std::make_shared<TraceMap>(entries);
}

// Gives each test a fresh world with its own scripted partner clients. The tests fill in a
// client's script or the config before they construct a helper, because construction can already
// use them: the Adjust test below sees a start as soon as its helper exists.
class Partners : public testing::Test {
 protected:
  sftest::SdkWorld world;
};

TEST_F(Partners, FirebaseReportsOnlyAfterItsDependenciesWereFound) {
  // With no immediate answer the dependency check stays open until CompleteCheck is called, so the
  // test can log an event while it is pending.
  world.firebase->answerAtOnce.reset();
  FirebaseHelper helper(*world.host);
  helper.SetTraceInfo(Map({{"Level_start", "level_begin"}}));
  helper.LogEvent("Level_start", MakeTraceParams({{"level", 4}}));
  world.firebase->CompleteCheck(engine::FirebaseDependencyStatus::Available);
  EXPECT_TRUE(world.firebase->events.empty()) << "an event before the check is not kept";
  // Values reach the client as text, in the order given: 4 becomes "4" and 0.5 becomes "0.5".
  helper.LogEvent("Level_start", MakeTraceParams({{"level", 4}, {"ratio", 0.5}, {"who", "me"}}));
  helper.LogEvent("Level_start", MakeTraceParams({}));
  helper.LogEvent("Level_start", nullptr);
  // Four calls were made, but the first one came before the check finished and was dropped, so
  // three events remain. The helper does not queue. Holding early events back is tested on the
  // trace manager instead.
  ASSERT_EQ(world.firebase->events.size(), 3u);
  EXPECT_EQ(world.firebase->events[0].name, "level_begin");
  EXPECT_THAT(*world.firebase->events[0].params, ElementsAre(Param{"level", "4"}, Param{"ratio", "0.5"}, Param{"who", "me"}));
  EXPECT_FALSE(world.firebase->events[1].params) << "an empty map goes out without parameters";
  EXPECT_FALSE(world.firebase->events[2].params);
}

TEST_F(Partners, FirebaseUnavailableIsLoggedWithItsStatusAndStaysSilent) {
  // The answer is ready before the helper asks, so the failed check is settled by the time
  // LogEvent runs. The event is mapped, which leaves the check's status as the reason for the
  // silence.
  world.firebase->answerAtOnce = engine::FirebaseDependencyStatus::UnavailableMissing;
  FirebaseHelper helper(*world.host);
  helper.SetTraceInfo(Map({{"Level_start", "level_begin"}}));
  helper.LogEvent("Level_start", nullptr);
  EXPECT_TRUE(world.firebase->events.empty());
  EXPECT_TRUE(world.logs.Contains("UnavailableMissing"));
  EXPECT_FALSE(helper.Runable());
}

TEST_F(Partners, AdjustWithoutTokenStaysSilentAndDisablesItsComponent) {
  AdjustHelper helper(*world.host);
  helper.SetTraceInfo(Map({{"Level_start", "abc123"}}));
  helper.LogEvent("Level_start", nullptr);
  EXPECT_FALSE(helper.Reportable());
  // The component exists even without a token and is just switched off. The assertion has to be
  // fatal, since the next line dereferences the pointer.
  ASSERT_NE(helper.Component(), nullptr);
  EXPECT_FALSE(helper.Component()->Enabled());
  EXPECT_TRUE(world.adjust->starts.empty());
  EXPECT_TRUE(world.adjust->events.empty());
}

TEST_F(Partners, AdjustStartsInProductionAndTracksTokensWithParametersThenOpenId) {
  world.config->AdjustAppToken_Android = "app-token-1";
  // With no network, start-up completes without a server to answer it.
  world.device->reachability = engine::NetworkReachability::None;
  ASSERT_TRUE(world.Start());
  // The open id is set before the event is logged, because the helper adds the tracer's current
  // one to the callback parameters.
  world.Tracer().SetOpenId("open-5");
  world.adjust->starts.clear();  // the host's own adapter started it once already
  AdjustHelper helper(*world.host);
  // The list was cleared just above, so this one start belongs to the helper's constructor and no
  // further call is needed to start the client.
  ASSERT_EQ(world.adjust->starts.size(), 1u);
  EXPECT_EQ(world.adjust->starts[0].appToken, "app-token-1");
  EXPECT_EQ(world.adjust->starts[0].environment, engine::AdjustEnvironment::Production);
  EXPECT_FALSE(world.adjust->starts[0].allowSuppressLogLevel);
  EXPECT_TRUE(helper.Component()->Enabled());
  helper.SetTraceInfo(Map({{"Level_start", "abc123"}}));
  helper.LogEvent("Level_start", MakeTraceParams({{"level", 4}}));
  ASSERT_EQ(world.adjust->events.size(), 1u);
  EXPECT_EQ(world.adjust->events[0].eventToken, "abc123");
  // The order matters here: the event's own parameters come first and openid is appended after
  // them.
  EXPECT_THAT(world.adjust->events[0].callbackParameters, ElementsAre(Param{"level", "4"}, Param{"openid", "open-5"}));
}

TEST_F(Partners, FacebookActivatesAtStartAndOnResumeOnly) {
  // The client keeps the initialisation callback in pendingInit instead of running it, which opens
  // a gap between construction and completion. That gap lets the test add its OnInited handler in
  // time.
  world.facebook->initAnswers = false;
  FacebookHelper helper(*world.host);
  int inited = 0;
  helper.OnInited.Add([&] { ++inited; });
  EXPECT_EQ(FacebookHelper::Instance(), &helper);
  EXPECT_EQ(world.facebook->activations, 0) << "waits for the client's initialisation";
  world.facebook->pendingInit();
  EXPECT_EQ(world.facebook->activations, 1);
  EXPECT_EQ(inited, 1);
  // Going to the background must not count as an activation. Returning from it must, and it does
  // so without a second initialisation, which is why initCalls is still 1 at the end.
  helper.OnApplicationPause(true);
  EXPECT_EQ(world.facebook->activations, 1);
  helper.OnApplicationPause(false);
  EXPECT_EQ(world.facebook->activations, 2);
  EXPECT_EQ(world.facebook->initCalls, 1);
}

TEST_F(Partners, FacebookEventsArePostedAsAppEventsAndPurchasesWithoutTheirName) {
  world.config->VerboseLog = true;
  FacebookHelper helper(*world.host);
  helper.SetTraceInfo(Map({{"Level_success", "fb_mobile_level_achieved"}}));
  helper.LogEvent("Level_success", MakeTraceParams({{"level", 2}}));
  helper.LogEvent("Unmapped", nullptr);
  helper.LogPurchaseEvent("Level_success", 4.99f, "EUR", MakeTraceParams({{"item", "gold"}}));
  // Three calls leave two app events and one purchase. The key with no mapping is not filtered out
  // at this level: it goes out with an empty name. Each plain event also counts as 1.0 in
  // valueToSum.
  ASSERT_EQ(world.facebook->appEvents.size(), 2u);
  EXPECT_EQ(world.facebook->appEvents[0].name, "fb_mobile_level_achieved");
  EXPECT_EQ(world.facebook->appEvents[0].valueToSum, 1.0f);
  EXPECT_THAT(world.facebook->appEvents[0].params, ElementsAre(Param{"level", "2"}));
  EXPECT_EQ(world.facebook->appEvents[1].name, "");
  ASSERT_EQ(world.facebook->purchases.size(), 1u);
  EXPECT_EQ(world.facebook->purchases[0].amount, 4.99f);
  EXPECT_EQ(world.facebook->purchases[0].currency, "EUR");
  // The recorded purchase is checked for amount and currency, while the key it was logged under is
  // looked for in this log line.
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.FB.LogPurchase:Level_success, 4.99, EUR"));
}

// One row of the login table. The fields up to graph script the Facebook client and the rest are
// what the handler must receive, apart from logOuts, which counts the log-outs the client saw.
// Rows are built by position, so a new or moved field changes the meaning of every row.
struct LoginCase {
  const char* name;
  bool forceLogin;
  bool loggedInBefore;
  std::shared_ptr<engine::FacebookLoginResult> result;  // nullptr: no result at all
  bool succeeds;
  std::optional<engine::FacebookProfile> profile;
  std::optional<std::vector<std::pair<std::string, std::string>>> graph;
  // Expected handler call.
  bool success;
  const char* uid;
  const char* token;
  const char* email;
  std::optional<ProfileFields> fields;
  int logOuts;
};

// Builds a client answer for the table. It says whether the user cancelled and what the error was.
// Whether the login worked is scripted separately through LoginCase::succeeds.
std::shared_ptr<engine::FacebookLoginResult> Result(bool cancelled, const char* error) {
  auto r = std::make_shared<engine::FacebookLoginResult>();
  r->cancelled = cancelled;
  r->error = error;
  r->rawResult = "{}";
  return r;
}

// Partners already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class FacebookLogin : public Partners, public testing::WithParamInterface<LoginCase> {};

TEST_P(FacebookLogin, HandsTheOutcomeToTheHandler) {
  const LoginCase& c = GetParam();
  world.config->ThirdForceLogin = c.forceLogin;
  world.facebook->loggedIn = c.loggedInBefore;
  world.facebook->loginResult = c.result;
  world.facebook->loginSucceeds = c.succeeds;
  world.facebook->profile = c.profile;
  world.facebook->graphResult.resultDictionary = c.graph;
  // The access token is scripted for every row, including the failing ones. Those rows must still
  // hand over their own code and message and not this user id and token.
  world.facebook->accessToken = engine::FacebookAccessToken{"fb-user-1", "fb-token-secret"};
  FacebookHelper helper(*world.host);
  int calls = 0;
  // On success uid and token hold the account's id and access token. On failure the same two
  // arguments carry a code and the error text, so a caller must look at success before using them.
  helper.RegisteOnLoginResult([&](AccountType type, bool success, const std::string& uid, const std::string& token,
                                  const std::string& email, const std::optional<ProfileFields>& fields) {
    ++calls;
    EXPECT_EQ(type, AccountType::Facebook);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(uid, c.uid);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(email, c.email);
    EXPECT_EQ(fields, c.fields);
  });
  helper.Login();
  // The checks inside the handler prove nothing if it never runs, so the count must be exactly
  // one. It is read right after Login(), because the scripted client answers within the call.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(world.facebook->logOuts, c.logOuts);
  ASSERT_EQ(world.facebook->loginPermissions.size(), 1u);
  EXPECT_THAT(world.facebook->loginPermissions[0], ElementsAre("public_profile", "email"));
  // The token goes to the handler but must not turn up in any log line.
  EXPECT_FALSE(world.logs.Contains("fb-token-secret"));
}

// The two profiles differ in the middle name. An empty one leaves first_name as "Ada", while
// "Augusta" is joined on as "Ada Augusta". The last field is the full name, used for user_name
// when the graph answer has no short_name: "Ada Lovelace" then becomes "AdaLovelace".
const engine::FacebookProfile kProfile{"Ada", "", "Lovelace", "Ada King Lovelace"};
const engine::FacebookProfile kProfileMiddle{"Ada", "Augusta", "Lovelace", "Ada Lovelace"};
using Graph = std::vector<std::pair<std::string, std::string>>;

// The failing rows give the codes "0" for no result, "1" for cancelled and "2" for an error. In
// Success the graph's short_name "Ada" wins over the full name "Ada King Lovelace". A failed graph
// request does not fail the login: it leaves the email empty and, with no profile either, the
// fields unset. The last two rows both start logged in, and the existing session is ended first
// only when login is forced.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FacebookLogin,
    testing::Values(
        LoginCase{"NoResult", false, false, nullptr, false, {}, {}, false, "0", "unknow error", "", std::nullopt, 0},
        LoginCase{"Cancelled", false, false, Result(true, "user cancelled"), false, {}, {}, false, "1",
                  "user cancelled", "", std::nullopt, 0},
        LoginCase{"Failed", false, false, Result(false, "boom"), false, {}, {}, false, "2", "boom", "", std::nullopt,
                  0},
        LoginCase{"Success", false, false, Result(false, ""), true, kProfile,
                  Graph{{"email", "ada@example.com"}, {"short_name", "Ada"}}, true, "fb-user-1", "fb-token-secret",
                  "ada@example.com",
                  ProfileFields{{"first_name", "Ada"}, {"last_name", "Lovelace"}, {"user_name", "Ada"}}, 0},
        LoginCase{"NoShortNameUsesFullNameWithoutSpaces", false, false, Result(false, ""), true, kProfileMiddle,
                  Graph{{"email", "ada@example.com"}}, true, "fb-user-1", "fb-token-secret", "ada@example.com",
                  ProfileFields{{"first_name", "Ada Augusta"}, {"last_name", "Lovelace"}, {"user_name", "AdaLovelace"}},
                  0},
        LoginCase{"GraphFailedStillLogsIn", false, false, Result(false, ""), true, std::nullopt, std::nullopt, true,
                  "fb-user-1", "fb-token-secret", "", std::nullopt, 0},
        LoginCase{"ForcedLogsOutFirst", true, true, Result(false, ""), true, std::nullopt, Graph{}, true, "fb-user-1",
                  "fb-token-secret", "", std::nullopt, 1},
        LoginCase{"ReusesExistingLoginWhenNotForced", false, true, Result(false, ""), true, std::nullopt, Graph{},
                  true, "fb-user-1", "fb-token-secret", "", std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Partners, FacebookKeepsTheFirstLoginHandler) {
  FacebookHelper helper(*world.host);
  int first = 0, second = 0;
  helper.RegisteOnLoginResult([&](AccountType, bool, const std::string&, const std::string&, const std::string&,
                                  const std::optional<ProfileFields>&) { ++first; });
  // A second registration does not replace the first and is not added to it. It is refused with an
  // error, and the expected text includes the misspelling, so the two strings have to change
  // together.
  helper.RegisteOnLoginResult([&](AccountType, bool, const std::string&, const std::string&, const std::string&,
                                  const std::optional<ProfileFields>&) { ++second; });
  EXPECT_TRUE(world.logs.Has(Level::Error, "QarnSDK.Facebook RegisteOnLoginReulst is already exists."));
  // No result at all still counts as an answer, so the remaining handler is called once with a
  // failure.
  world.facebook->loginResult = nullptr;
  helper.Login();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(Partners, FacebookQuitLogsOutOnlyWhenForced) {
  FacebookHelper helper(*world.host);
  world.facebook->loggedIn = true;
  helper.OnApplicationQuit();
  EXPECT_EQ(world.facebook->logOuts, 0);
  // The setting is changed after the helper was built and after a first quit, so it must be read
  // at each quit and not remembered from construction.
  world.config->ThirdForceLogin = true;
  helper.OnApplicationQuit();
  EXPECT_EQ(world.facebook->logOuts, 1);
}

// The desktop clients without a collector: nothing is pretended.
TEST(DesktopPartners, WithoutCollectorFirebaseIsMissingAdjustRefusesAndFacebookLoginFails) {
  // This test has no SdkWorld, so it captures the log itself. The capture must exist before the
  // clients write their warnings.
  engine::log::Capture logs;
  engine::DesktopFirebaseClient firebase;
  std::optional<engine::FirebaseDependencyStatus> status;
  firebase.CheckAndFixDependenciesAsync([&](engine::FirebaseDependencyStatus s) { status = s; });
  // The callback has already run when the call returns. Had it not, status would be empty and
  // would not compare equal.
  EXPECT_EQ(status, engine::FirebaseDependencyStatus::UnavailableMissing);

  engine::DesktopAdjustClient adjust;
  // A default config has no app token, so the client refuses to start. The event tracked next is
  // dropped for that reason, and its warning names the event token.
  adjust.Start(engine::AdjustConfig{});
  EXPECT_TRUE(logs.Has(Level::Warning, "Adjust: no app token, the client does not start."));
  adjust.TrackEvent(engine::AdjustEvent("abc"));
  EXPECT_TRUE(logs.Has(Level::Warning, "Adjust: event abc before the client started, dropped."));

  engine::DesktopFacebookClient facebook;
  std::shared_ptr<const engine::FacebookLoginResult> result;
  // Kept apart from result so that a callback that never ran can be told from one that ran with a
  // null result.
  bool answered = false;
  facebook.LogInWithReadPermissions({"email"}, [&](std::shared_ptr<const engine::FacebookLoginResult> r) {
    answered = true;
    result = std::move(r);
  });
  ASSERT_TRUE(answered);
  ASSERT_NE(result, nullptr);
  // The desktop login is reported as an error with a fixed text and not as a cancellation, which
  // the login table above treats as a different outcome.
  EXPECT_FALSE(result->cancelled);
  EXPECT_EQ(result->error, engine::DesktopFacebookClient::kDesktopLoginError);
  EXPECT_FALSE(facebook.IsLoggedIn());
}

}  // namespace
