// Routing by the trace configuration, holding events back, the open id and parameter checks.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include "analytics/TraceBase.h"
#include "sdk/account/LocalCache.h"
#include "sdk/account/UserManager.h"

namespace {

using namespace com::qarn::sdk;
using engine::log::Level;
using testing::ElementsAre;
using testing::IsEmpty;

// Every call the manager makes on a backend, as "<backend>:<key>=<mapped name>" (with
// "$<amount>" for purchases).
std::vector<std::string>& Calls() {
  // Shared by all backends, so it also records the order between them. It outlives a single test,
  // and SetUp therefore clears it.
  static std::vector<std::string> calls;
  return calls;
}

// Stands in for a partner backend. It writes down the key together with the name GetValue finds
// for it, so one string shows both that the event was routed and how it was mapped.
class RecordingBackend : public TraceBase {
 public:
  explicit RecordingBackend(std::string name) : name_(std::move(name)) {}
  std::string GetTraceName() override { return name_; }
  void LogEvent(const std::string& key, const TraceParamsPtr& params) override {
    // The base call has to stay: this class writes no log line itself, yet the verbose test at the
    // end expects a "QarnSDK.beta.Report" line.
    TraceBase::LogEvent(key, params);
    Calls().push_back(name_ + ":" + key + "=" + GetValue(key));
    lastParams = params;
  }
  void LogPurchaseEvent(const std::string& key, float amount, const std::optional<std::string>& currency,
                        const TraceParamsPtr&) override {
    // The amount is cut to a whole number to keep the expected strings simple: 5.f in USD is
    // written as "$5USD". A missing currency adds nothing.
    Calls().push_back(name_ + ":" + key + "=" + GetValue(key) + "$" + std::to_string(static_cast<int>(amount)) +
                      currency.value_or(""));
  }
  TraceParamsPtr lastParams;

 private:
  std::string name_;
};

// The factory captures the pointer and not a copy of the text, so name must outlive it. The string
// literals used here do.
HoldOnInitClass Backend(const char* name) {
  return {name, [name](QarnSDK&) -> std::shared_ptr<HoldOnInitAttribute> {
            return std::make_shared<RecordingBackend>(name);
          }};
}

class TraceRouting : public testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    SetHoldOnInitClasses([] { return std::vector{Backend("alpha"), Backend("beta"), Backend("gamma")}; });
    // No network: start-up goes through without a location at the end of the first frame.
    world.device->reachability = engine::NetworkReachability::None;
  }
  void StartSendable() {
    ASSERT_TRUE(world.Start());
    world.Tracer().SetConfig(kConfig);
    world.Tracer().SetOpenId("device-1");
  }
  void Log(const std::string& key) { world.Tracer().LogEvent(key, MakeTraceParams({{"level", 1}})); }

  // Covers the header and row forms in one text. Headers match backends without regard to case,
  // (Android) is accepted and (ios) is ignored, and delta has no backend. The row for Both is
  // shorter than the header, and the last row has names but no key.
  static constexpr const char* kConfig =
      "Key,Alpha,BETA(Android),gamma(ios),delta\r\n"
      "Level_start,ls_a,,ls_g,ls_d\r\n"
      "Prop1_use,,p1_b,,\r\n"
      "Both,b_a,b_b\r\n"
      ",orphan,orphan,,\r\n";
  sftest::SdkWorld world;
};

struct RouteCase {
  const char* key;
  std::vector<std::string> expected;
};

// The routing fixture with a table parameter. TraceRouting is already a Test, so only the
// parameter interface is added.
class RoutingTable : public TraceRouting, public testing::WithParamInterface<RouteCase> {};

TEST_P(RoutingTable, KeyReachesExactlyTheBackendsThatNameIt) {
  StartSendable();
  Log(GetParam().key);
  EXPECT_EQ(Calls(), GetParam().expected);
}

// The last row asks for the empty key. The configuration has names in a row without a key, but
// they must not be reachable through it.
INSTANTIATE_TEST_SUITE_P(
    Configuration, RoutingTable,
    testing::Values(RouteCase{"Level_start", {"alpha:Level_start=ls_a"}},  // ios column and unknown "delta" ignored
                    RouteCase{"Prop1_use", {"beta:Prop1_use=p1_b"}},      // "(android)" column, upper case header
                    RouteCase{"Both", {"alpha:Both=b_a", "beta:Both=b_b"}},  // short row
                    RouteCase{"Unlisted", {}}, RouteCase{"", {}}));

TEST_F(TraceRouting, AppliedConfigurationIsLoggedPerBackendAndKeepsItsKeys) {
  StartSendable();
  // alpha has names for Level_start and Both, which makes two. Its name in the row without a key
  // is not counted.
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.SetTraceInfo: alpha, len = 2"));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.SetTraceInfo: beta, len = 2"));
  EXPECT_FALSE(world.logs.Contains("SetTraceInfo: gamma"));
  // The key list is kept row by row, including rows that route nothing. The two empty entries are
  // the row without a key and the empty rest after the final line break.
  EXPECT_THAT(world.Tracer().Keys(), ElementsAre("Level_start", "Prop1_use", "Both", "", ""));
}

// The boot applies its configuration on every scene load: the same text again logs the same
// lines and routes as before; a changed text is read anew.
TEST_F(TraceRouting, ConfigurationAppliedAgainRoutesAsBeforeAndAChangedOneIsReadAnew) {
  StartSendable();
  // Returns the configuration lines logged since the last call and then clears the log, so each
  // call sees only what the latest SetConfig wrote.
  const auto lines = [&] {
    std::vector<std::string> out;
    for (const std::string& text : world.logs.Texts()) {
      if (text.find("SetTraceInfo") != std::string::npos) out.push_back(text);
    }
    world.logs.Clear();
    return out;
  };
  const std::vector<std::string> first = lines();
  world.Tracer().SetConfig(kConfig);
  EXPECT_EQ(lines(), first);
  Log("Both");
  EXPECT_THAT(Calls(), ElementsAre("alpha:Both=b_a", "beta:Both=b_b"));

  Calls().clear();
  // Differs in content and also in form: plain line feeds and a lower case header. Each backend
  // now has one name, and the single empty key comes from the text after the last line break.
  world.Tracer().SetConfig("key,alpha,beta\nBoth,b_a2,\nLevel_start,,ls_b\n");
  EXPECT_THAT(lines(), ElementsAre("QarnSDK.SetTraceInfo: alpha, len = 1", "QarnSDK.SetTraceInfo: beta, len = 1"));
  EXPECT_THAT(world.Tracer().Keys(), ElementsAre("Both", "Level_start", ""));
  Log("Both");
  Log("Level_start");
  EXPECT_THAT(Calls(), ElementsAre("alpha:Both=b_a2", "beta:Level_start=ls_b"));
  Calls().clear();
  // Going back to the first text must give the first result again, with nothing left over from the
  // one in between.
  world.Tracer().SetConfig(kConfig);
  EXPECT_EQ(lines(), first);
  Log("Both");
  EXPECT_THAT(Calls(), ElementsAre("alpha:Both=b_a", "beta:Both=b_b"));
}

TEST_F(TraceRouting, EmptyConfigurationIsRefusedAndChangesNothing) {
  StartSendable();
  world.Tracer().SetConfig("");
  EXPECT_TRUE(world.logs.Has(Level::Error, "QarnSDK.TraceManager.SetTraceInfo error: p_csv is nil or empty!"));
  // Still routed by the configuration that was applied before the empty one was refused.
  Log("Prop1_use");
  EXPECT_THAT(Calls(), ElementsAre("beta:Prop1_use=p1_b"));
}

TEST_F(TraceRouting, EventsBeforeStartUpConfigurationAndOpenIdGoOutInOrderOnceAllArePresent) {
  Log("Both");
  world.Tracer().SetConfig(kConfig);  // parked until start-up
  Log("Prop1_use");
  ASSERT_TRUE(world.Start());
  EXPECT_THAT(Calls(), IsEmpty()) << "no open id yet";
  Log("Level_start");
  // Three events wait, though four backend calls follow, because Both goes to two backends. Held
  // events are counted before they are routed.
  EXPECT_EQ(world.Tracer().WaitingCount(), 3u);
  // The open id was the last thing missing, so setting it sends the held events within this call,
  // in the order they were logged.
  world.Tracer().SetOpenId("device-1");
  EXPECT_THAT(Calls(), ElementsAre("alpha:Both=b_a", "beta:Both=b_b", "beta:Prop1_use=p1_b", "alpha:Level_start=ls_a"));
  EXPECT_EQ(world.Tracer().WaitingCount(), 0u);
}

TEST_F(TraceRouting, OpenIdFollowsLogInAndLogOut) {
  StartSendable();
  int changes = 0;
  world.Tracer().OnOpenIdChanged.Add([&] { ++changes; });
  world.Tracer().SetOpenId("device-1");
  EXPECT_EQ(changes, 0) << "same open id again";

  LoginInfo login;
  login.account_type = 1;
  login.game_open_id = "acct-9";
  login.access_token = "token-secret";
  // The result raised below carries nothing but its success flag. The open id has to be taken from
  // this stored login.
  LocalCache().SetLoginInfo(login);
  auto ok = std::make_shared<ResultInfo>();
  ok->success = true;
  QarnSDK::User().OnLoginResult.Raise(ok);
  EXPECT_EQ(world.Tracer().OpenId(), "acct-9");
  EXPECT_EQ(changes, 1);

  QarnSDK::User().OnLogoutResult.Raise();
  EXPECT_EQ(world.Tracer().OpenId(), "");
  Log("Prop1_use");
  EXPECT_THAT(Calls(), IsEmpty()) << "held while logged out";
  QarnSDK::User().OnLoginResult.Raise(ok);
  EXPECT_THAT(Calls(), ElementsAre("beta:Prop1_use=p1_b"));
  // The three changes are device-1 to acct-9, acct-9 to empty at log-out, and empty back to
  // acct-9. The second log-in also sent the event that was held meanwhile.
  EXPECT_EQ(changes, 3);

  auto failed = std::make_shared<ResultInfo>();
  failed->success = false;
  // Set to something other than the stored acct-9. Otherwise a failed log-in that wrongly read the
  // stored login would go unnoticed.
  world.Tracer().SetOpenId("device-1");
  QarnSDK::User().OnLoginResult.Raise(failed);
  EXPECT_EQ(world.Tracer().OpenId(), "device-1") << "a failed log-in changes nothing";
}

TEST_F(TraceRouting, StoredLoginSetsTheOpenIdAtStartUp) {
  LoginInfo login;
  login.account_type = 1;
  login.game_open_id = "acct-stored";
  login.access_token = "token-secret";
  // Stored before Start, so no log-in result has to be raised for the open id to be known.
  LocalCache().SetLoginInfo(login);
  ASSERT_TRUE(world.Start());
  (void)world.Tracer();
  EXPECT_EQ(world.Tracer().OpenId(), "acct-stored");
}

TEST_F(TraceRouting, MissingValuesBecomeEmptyTextInTheCallersMapAndTheEventStillGoesOut) {
  StartSendable();
  // A default TraceValue stands for a missing value. The map is changed in place, so the caller
  // sees the empty text in its own map afterwards.
  auto params = MakeTraceParams({{"level", 3}, {"gone", TraceValue{}}, {"name", "x"}});
  world.Tracer().LogEvent("Both", params);
  EXPECT_TRUE(world.logs.Has(Level::Warning, "Null value:gone"));
  EXPECT_TRUE(world.logs.Has(Level::Warning, "Null found in passed in parameter when LogEvent."));
  ASSERT_EQ(params->size(), 3u);
  // The second entry is still "gone", so the map keeps the order of insertion. Sorted by key, it
  // would come first.
  EXPECT_EQ(std::next(params->begin())->first, "gone");
  EXPECT_EQ(std::get<std::string>(std::next(params->begin())->second), "");
  EXPECT_THAT(Calls(), ElementsAre("alpha:Both=b_a", "beta:Both=b_b"));

  world.Tracer().LogPurchaseEvent("Both", 1.f, "EUR", MakeTraceParams({{"gone", TraceValue{}}}));
  EXPECT_TRUE(world.logs.Has(Level::Warning, "Null found in passed in parameter when LogPurchaseEvent."));
}

struct PurchaseCase {
  float amount;
  std::vector<std::string> expected;
};

class PurchaseRouting : public TraceRouting, public testing::WithParamInterface<PurchaseCase> {};

// Zero counts as a purchase and only a negative amount does not. With -1 the backend gets a plain
// event, which shows as an entry without the $ part.
TEST_P(PurchaseRouting, AmountDecidesBetweenPurchaseAndPlainEvent) {
  StartSendable();
  world.Tracer().LogPurchaseEvent("Prop1_use", GetParam().amount, "USD", nullptr);
  EXPECT_EQ(Calls(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Amounts, PurchaseRouting,
                         testing::Values(PurchaseCase{0.f, {"beta:Prop1_use=p1_b$0USD"}},
                                         PurchaseCase{5.f, {"beta:Prop1_use=p1_b$5USD"}},
                                         PurchaseCase{-1.f, {"beta:Prop1_use=p1_b"}}));

TEST_F(TraceRouting, HeldPurchaseKeepsAmountAndCurrency) {
  // Logged before start-up, configuration and open id, so the purchase has to wait. When it is
  // sent it must still be a purchase with 2 and JPY and not a plain event.
  world.Tracer().LogPurchaseEvent("Prop1_use", 2.f, "JPY", nullptr);
  StartSendable();
  EXPECT_THAT(Calls(), ElementsAre("beta:Prop1_use=p1_b$2JPY"));
}

TEST_F(TraceRouting, VerboseLogShowsEachInternalEventAndReport) {
  world.config->VerboseLog = true;
  StartSendable();
  Log("Prop1_use");
  // The three lines follow one event along its way: accepted by the manager, passed on internally,
  // then reported by the backend under its mapped name.
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.LogEvent:Prop1_use"));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.InternalLogEvent:Prop1_use"));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.beta.Report:Prop1_use, p1_b"));
}

}  // namespace
