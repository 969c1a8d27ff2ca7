// The SDK host's start-up: geolocation, the init call and its retries, the start-up
// notification, adapters, pause and quit, and the Java side's event messages.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include "engine/core/Time.h"
#include "sdk/account/UserManager.h"

namespace {

using namespace com::qarn::sdk;
using engine::log::Level;
using testing::ElementsAre;

// The code "XX" deliberately disagrees with the country name. Only the init answer's list ties
// "Germany" to "DE", so a test that sees "DE" knows both answers were combined.
constexpr const char* kLocation =
    R"({"ip":"10.0.0.1","country_code":"XX","country":"Germany","state":"Berlin","city":"Berlin"})";
// Germany comes before Austria here, so a test can tell that the region list was reordered when it
// finds Austria first.
constexpr const char* kInit =
    R"({"success":true,"error":0,"message":"","data":{"country_list":[)"
    R"({"idd":49,"name":"Germany","iso2":"DE","regex":""},{"idd":43,"name":"Austria","iso2":"AT","regex":""}]}})";

// Counts the start-up notifications in `inited`, which lets tests demand exactly one even when the
// init call fails or is retried. The listener also requires the flag to be true each time.
class Startup : public testing::Test {
 protected:
  sftest::SdkWorld world;
  int inited = 0;
  void SetUp() override {
    QarnSDK::OnInited().Add([this](bool ok) {
      EXPECT_TRUE(ok);
      ++inited;
    });
  }
  // Call this before Start, which reads the addresses. WebUrl is left without its final slash,
  // which Initialize then adds.
  void PointAt(const sftest::RecordingServer& server) {
    world.config->LocationUrl = server.Base() + "/api/client";
    world.config->WebUrl = server.Base() + "/ums";
  }
};

TEST_F(Startup, AsksGeolocationThenInitAndAppliesBoth) {
  sftest::RecordingServer server([](const httplib::Request& req, httplib::Response& res, int) {
    // Every path other than the geolocation one gets the init answer, so one server plays both
    // parts.
    res.set_content(req.path == "/api/client" ? kLocation : kInit, "application/json");
  });
  PointAt(server);
  world.config->UseGUI = true;
  ASSERT_TRUE(world.Start());
  const auto targets = server.Targets();
  ASSERT_EQ(targets.size(), 2u);
  // rfind with position 0 is a prefix test. The value after "rand=" is left out of the comparison,
  // as the test cannot know it.
  EXPECT_EQ(targets[0].rfind("/api/client?rand=", 0), 0u) << targets[0];
  EXPECT_EQ(targets[1].rfind("/ums/api/initpros?rand=", 0), 0u) << targets[1];
  EXPECT_TRUE(QarnSDK::IsInitSucc());
  EXPECT_EQ(inited, 1);
  EXPECT_EQ(world.config->WebUrl, server.Base() + "/ums/");
  ASSERT_TRUE(world.config->RegionInfos);
  ASSERT_EQ(world.config->RegionInfos->size(), 2u);
  EXPECT_EQ((*world.config->RegionInfos)[0].name, "Austria");
  // The device answers "us" and geolocation says "XX", so "DE" can only come from looking up the
  // country name in the init list.
  EXPECT_EQ(world.config->region_code(), "DE");
  ASSERT_TRUE(world.config->location());
  EXPECT_EQ(world.config->location()->country_code, "DE");
  EXPECT_EQ(world.config->device_id(), "device-1");
  EXPECT_EQ(world.config->language(), "en-US");
}

// UseGUI keeps its default here, and the single recorded request is the geolocation call. The
// region list must still exist, though empty, so that readers need not handle a null one.
TEST_F(Startup, WithoutGuiNoInitCallIsMade) {
  sftest::RecordingServer server([](const httplib::Request&, httplib::Response& res, int) {
    res.set_content(kLocation, "application/json");
  });
  PointAt(server);
  ASSERT_TRUE(world.Start());
  EXPECT_EQ(server.Targets().size(), 1u);
  EXPECT_FALSE(QarnSDK::IsInitSucc());
  ASSERT_TRUE(world.config->RegionInfos);
  EXPECT_TRUE(world.config->RegionInfos->empty());
  EXPECT_EQ(inited, 1);
  ASSERT_TRUE(world.config->location());
  EXPECT_EQ(world.config->location()->city, "Berlin");
}

// The body is cut-off JSON. No location is stored, the region falls back to the device's "us" in
// upper case, and the start-up notification still comes once.
TEST_F(Startup, UnreadableGeolocationIsLoggedAndStartUpGoesOn) {
  sftest::RecordingServer server([](const httplib::Request&, httplib::Response& res, int) {
    res.set_content("[1,2", "application/json");
  });
  PointAt(server);
  ASSERT_TRUE(world.Start());
  EXPECT_TRUE(world.logs.Contains("QarnSDK.Json failed when localtion result:"));
  EXPECT_FALSE(world.config->location());
  EXPECT_EQ(world.config->region_code(), "US");
  EXPECT_EQ(inited, 1);
}

// Game time at which each log line containing `fragment` appeared, frame by frame.
std::vector<double> TimesOf(sftest::SdkWorld& world, const std::string& fragment, std::size_t count, float dt) {
  std::vector<double> times;
  std::size_t seen = 0;
  // The frame limit ends the loop when the lines never come, so the result may hold fewer than
  // `count` times and callers must check its size.
  for (int frame = 0; frame < 100000 && times.size() < count; ++frame) {
    world.Step(dt);
    std::size_t now = 0;
    for (const auto& line : world.logs.Lines()) {
      if (line.text.find(fragment) != std::string::npos) ++now;
    }
    // `seen` catches up with the number of matching lines, so several lines logged in one frame
    // all get that frame's time. Lines already there before the first step are counted to the
    // first frame.
    for (; seen < now; ++seen) times.push_back(engine::Time::TimeSinceStart());
  }
  return times;
}

TEST_F(Startup, FailedInitIsRetriedAtOnceThenAfterTwoFourAndEightSecondsOfGameTime) {
  // No network: every web call fails at the end of its first frame, without a server.
  world.device->reachability = engine::NetworkReachability::None;
  world.config->UseGUI = true;
  const float dt = 0.05f;
  // Initialize is called directly instead of through Start, because Start would step frames of its
  // own before TimesOf begins to watch for retries.
  world.host->Initialize("");
  const std::vector<double> retries = TimesOf(world, "QarnSDK.ReloadInit: second = ", 4, dt);
  ASSERT_EQ(retries.size(), 4u);
  // Start-up counts as finished although the init call failed: IsInited is true and the
  // notification has come once, while IsInitSucc stays false.
  EXPECT_TRUE(QarnSDK::IsInited());
  EXPECT_EQ(inited, 1);
  EXPECT_FALSE(QarnSDK::IsInitSucc());
  std::vector<std::string> seconds;
  for (const auto& line : world.logs.Lines()) {
    // The prefix is 29 characters long, which leaves just the number of seconds.
    if (line.text.rfind("QarnSDK.ReloadInit: second = ", 0) == 0) seconds.push_back(line.text.substr(29));
  }
  EXPECT_THAT(seconds, ElementsAre("1", "2", "4", "8"));
  // Each failure comes within a frame of its call; the next retry then waits 2, 4, 8 s.
  const double expected[] = {2, 4, 8};
  for (int i = 0; i < 3; ++i) {
    // Four retries give three gaps. With dt = 0.05 the 2 s wait may measure from 1.999 to 2.101 s:
    // two frames of slack for the failing call and the frame grid, plus a little for rounding.
    EXPECT_GE(retries[i + 1] - retries[i], expected[i] - 1e-3) << "retry " << i + 2;
    EXPECT_LE(retries[i + 1] - retries[i], expected[i] + 2 * dt + 1e-3) << "retry " << i + 2;
  }

  // The network comes back: the next retry succeeds and retrying stops.
  sftest::RecordingServer server([](const httplib::Request&, httplib::Response& res, int) {
    res.set_content(kInit, "application/json");
  });
  // The host has already normalised its address by now, so the new one is written with the final
  // slash in place.
  world.config->WebUrl = server.Base() + "/ums/";
  world.device->reachability = engine::NetworkReachability::LocalNetwork;
  ASSERT_TRUE(world.StepUntil([] { return QarnSDK::IsInitSucc(); }, dt));
  // 400 frames of 0.05 s are 20 s of game time, in which a retry loop that had not stopped could
  // send a second request. The server must still have seen one.
  for (int i = 0; i < 400; ++i) world.Step(dt);
  EXPECT_EQ(server.Targets().size(), 1u);
  EXPECT_EQ(inited, 1);
}

// A non-empty `argument` to Initialize replaces the `configured` address; an empty one keeps it.
// Either way `expected` ends with a single slash.
struct UrlCase {
  const char* configured;
  const char* argument;
  const char* expected;
};

class InitializeUrl : public testing::TestWithParam<UrlCase> {};

// The address is checked right after Initialize with no frame stepped, so it has to be settled
// inside that call.
TEST_P(InitializeUrl, EndsWithOneSlash) {
  sftest::SdkWorld world;
  world.device->reachability = engine::NetworkReachability::None;
  world.config->WebUrl = GetParam().configured;
  world.host->Initialize(GetParam().argument);
  EXPECT_EQ(world.config->WebUrl, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Urls, InitializeUrl,
                         testing::Values(UrlCase{"https://a.example/ums", "", "https://a.example/ums/"},
                                         UrlCase{"https://a.example/ums/", "", "https://a.example/ums/"},
                                         UrlCase{"https://a.example/ums", "https://b.example/x", "https://b.example/x/"},
                                         UrlCase{"https://a.example/ums", "https://b.example/x/",
                                                 "https://b.example/x/"}));

// The hold list is compared by pointer: the refused call must leave the very same list in place,
// as well as the address and the notification count.
TEST_F(Startup, SecondInitializeIsRefused) {
  world.device->reachability = engine::NetworkReachability::None;
  ASSERT_TRUE(world.Start());
  const auto* list = QarnSDK::GetHoldList();
  world.host->Initialize("https://other.example/");
  EXPECT_TRUE(world.logs.Has(Level::Error, "QarnSDK.Init error: Already initialized."));
  EXPECT_EQ(QarnSDK::GetHoldList(), list);
  EXPECT_NE(world.config->WebUrl, "https://other.example/");
  EXPECT_EQ(inited, 1);
}

// The first host keeps the role of Instance. The second component still exists on its own node and
// can be used as an object.
TEST_F(Startup, ASecondHostDoesNothing) {
  auto& second = world.app->GetScene().CreateNode("Other").AddComponent<QarnSDK>();
  EXPECT_EQ(QarnSDK::Instance(), world.host);
  EXPECT_EQ(second.GetNode().Name(), "Other");
}

// Adapters that record the engine notifications forwarded to them.
std::vector<std::string>& Notes() {
  // This list outlives a single test, so a test that uses it has to clear it first.
  static std::vector<std::string> notes;
  return notes;
}

// Implements both notification interfaces and writes its name into each note, so the notes show
// which adapter was called and in what order.
class NotedAdapter : public HoldOnInitAttribute, public IAppliationPauseInterface, public IAppliationQuitInterface {
 public:
  explicit NotedAdapter(std::string name) : name_(std::move(name)) {}
  void OnApplicationPause(bool pause) override { Notes().push_back(name_ + (pause ? ":pause" : ":resume")); }
  void OnApplicationQuit() override { Notes().push_back(name_ + ":quit"); }

 private:
  std::string name_;
};

// Has no pause interface, so it must be passed over on pause and resume yet still be called on
// quit.
class QuitOnly : public HoldOnInitAttribute, public IAppliationQuitInterface {
 public:
  void OnApplicationQuit() override { Notes().push_back("quitonly:quit"); }
};

TEST_F(Startup, PauseAndQuitReachTheAdaptersInHoldListOrderAndABrokenClassIsSkipped) {
  Notes().clear();
  // The class table has to be set before Start, since the hold list is built from it during
  // start-up.
  SetHoldOnInitClasses([] {
    return std::vector<HoldOnInitClass>{
        {"First", [](QarnSDK&) -> std::shared_ptr<HoldOnInitAttribute> { return std::make_shared<NotedAdapter>("a"); }},
        {"Broken", [](QarnSDK&) -> std::shared_ptr<HoldOnInitAttribute> { throw std::runtime_error("boom"); }},
        {"QuitOnly", [](QarnSDK&) -> std::shared_ptr<HoldOnInitAttribute> { return std::make_shared<QuitOnly>(); }},
        {"Second", [](QarnSDK&) -> std::shared_ptr<HoldOnInitAttribute> { return std::make_shared<NotedAdapter>("b"); }},
    };
  });
  world.app->Pause(true);
  EXPECT_TRUE(Notes().empty()) << "no hold list before start-up";
  world.device->reachability = engine::NetworkReachability::None;
  ASSERT_TRUE(world.Start());
  EXPECT_TRUE(world.logs.Has(Level::Warning, "QarnSDK.GetCustomAttributes Exception:Broken， boom"));
  // Four classes are listed and "Broken" throws in its factory, so three adapters remain. The ones
  // after it must still be created.
  ASSERT_EQ(QarnSDK::GetHoldList()->size(), 3u);
  world.app->Pause(true);
  world.app->Pause(false);
  world.app->Quit();
  // Each notification goes through the whole list before the next: "a" and "b" pause, both resume,
  // then all three quit in list order.
  EXPECT_THAT(Notes(), ElementsAre("a:pause", "b:pause", "a:resume", "b:resume", "a:quit", "quitonly:quit", "b:quit"));
}

// ---- Java-side messages ------------------------------------------------------------------

struct MessageCase {
  // `messages` are sent one by one, as the Java side would: a begin marker, the event name and its
  // values, then a finish marker.
  const char* name;
  std::vector<std::string> messages;
  bool reachesUser;  // the sign-in answer is handed to the account manager
};

// Reuses the Startup fixture and adds the parameter through WithParamInterface, because
// TestWithParam would bring in a second Test base.
class JavaMessages : public Startup, public testing::WithParamInterface<MessageCase> {};

TEST_P(JavaMessages, CompleteSignInAnswersReachTheUserManagerOthersAreLoggedAndIgnored) {
  world.device->reachability = engine::NetworkReachability::None;
  ASSERT_TRUE(world.Start());
  // Start-up lines are dropped so that the checks below see only what the messages caused.
  world.logs.Clear();
  for (const std::string& m : GetParam().messages) engine::JavaBridge::SendMessage("QarnSDK", "OnQarnEventHandler", m);
  world.Step();
  // With no sign-in pending, the account manager logs that nobody waits for the answer.
  const bool reached = world.logs.Contains("QarnSDK.OnInternalLoginResult failed no handler.");
  EXPECT_EQ(reached, GetParam().reachesUser);
  if (!GetParam().reachesUser) {
    EXPECT_TRUE(world.logs.Contains("QarnSDK.OnQarnEventHandler: "));
  }
  // Whether accepted or ignored, a finished event must leave no parameters that could leak into
  // the next one.
  EXPECT_TRUE(world.host->Params().empty());
}

// A failure needs the name, a flag in any letter case, a code and a message; a success also needs
// an email after the id and token. "NoBegin" passes because the begin marker only clears what was
// collected, and "RestartedByBegin" passes because its second begin throws away the half-sent
// event.
INSTANTIATE_TEST_SUITE_P(
    Sequences, JavaMessages,
    testing::Values(
        MessageCase{"Failure", {"event_begin", "Google Login", "False", "12501", "cancelled", "event_finish"}, true},
        MessageCase{"LowerCaseFlag", {"event_begin", "Google Login", "false", "7", "net", "event_finish"}, true},
        MessageCase{"NoBegin", {"Google Login", "FALSE", "5", "m", "event_finish"}, true},
        MessageCase{"BadFlag", {"event_begin", "Google Login", "Maybe", "1", "x", "event_finish"}, false},
        MessageCase{"MissingMessage", {"event_begin", "Google Login", "False", "3", "event_finish"}, false},
        MessageCase{"SuccessWithoutEmail", {"event_begin", "Google Login", "True", "uid", "tok", "event_finish"},
                    false},
        MessageCase{"NoFlag", {"event_begin", "Google Login", "event_finish"}, false},
        MessageCase{"Empty", {"event_begin", "event_finish"}, false},
        MessageCase{"FinishAlone", {"event_finish"}, false},
        MessageCase{"OtherEvent", {"event_begin", "Apple Login", "False", "1", "x", "event_finish"}, false},
        MessageCase{"RestartedByBegin",
                    {"event_begin", "Google Login", "True", "event_begin", "Google Login", "False", "9", "m",
                     "event_finish"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the handler directly, without the bridge, and inspects the verbose lines. The token must
// not appear anywhere in the log, not just be masked in its own line.
TEST_F(Startup, VerboseEventLinesHideTheTokenAndSplitLongParameters) {
  world.config->VerboseLog = true;
  world.device->reachability = engine::NetworkReachability::None;
  ASSERT_TRUE(world.Start());
  const std::string longText(1000, 'x');
  for (const std::string m : {"event_begin", "Google Login", "True", "uid-1", "id-token-secret", "a@b.example",
                              "event_finish"}) {
    world.host->OnQarnEventHandler(m);
  }
  world.host->OnQarnEventHandler("event_begin");
  world.host->OnQarnEventHandler(longText);
  world.host->OnQarnEventHandler("event_finish");
  EXPECT_FALSE(world.logs.Contains("id-token-secret"));
  // The begin and finish markers are not counted: name, flag, id, token and email make five, which
  // puts the token at index 3.
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.OnQarnEventHandler Params: count = 5"));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Params3 = ***"));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Params2 = uid-1"));
  // Long values are logged in pieces of 900 characters, so 1000 characters give a piece [0] of 900
  // and a piece [1] of 100. Short values carry no piece index.
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Params0[0] = " + longText.substr(0, 900)));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Params0[1] = " + longText.substr(900)));
}

}  // namespace
