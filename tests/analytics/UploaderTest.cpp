// The report uploader against real loopback servers: the query, the queue, retries and the
// events kept over a restart.
#include "tests/analytics/AnalyticsFixture.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>

#include "analytics/points/DoPointManager.h"
#include "analytics/QarnTraceHelper.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/store/Prefs.h"
#include "sdk/web/WebServer.h"
#include "sdk/account/LocalCache.h"
#include "sdk/account/UserManager.h"

namespace {

using namespace com::qarn::sdk;
using engine::log::Level;
using testing::ElementsAre;

// Accepts connections, reads the request line and closes without answering: every request
// fails at the network level, until StartAnswering (then each gets 200 and "{}"). Records the
// request targets.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0 || stop_) {
          if (client >= 0) ::close(client);
          return;
        }
        std::string request;
        char buffer[4096];
        while (request.find("\r\n") == std::string::npos) {
          const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
          std::lock_guard lock(mutex_);
          targets_.push_back(request.substr(sp1 + 1, sp2 - sp1 - 1));
        }
        if (answer_) {
          // Read to the end of the head (a GET has no body), then answer.
          while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
          }
          static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
          (void)!::send(client, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
        }
        ::close(client);
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  void StartAnswering() { answer_ = true; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answer_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
};

// Holds every request until Release (the slow server).
class Gate {
 public:
  // The gate opens once and stays open, so a Wait that comes after Release returns at once. The
  // predicate also covers spurious wake-ups.
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }
  void Release() {
    {
      // The flag changes under the mutex, so a waiter cannot check it, find it false and then miss
      // the notification.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The first row names the columns and each later row maps a logged key to its name per service.
// Logging "Level_start" therefore arrives as event=level_start; the other two columns stay blank
// here.
constexpr const char* kConfig =
    "key,qarn,firebase(android),adjust\n"
    "Level_start,level_start,,\n"
    "Level_success,level_success,,\n"
    "Prop1_use,prop1_use,,\n";

class Uploader : public testing::Test {
 protected:
  sftest::SdkWorld world;

  void SetUp() override { world.config->AppId = "app-7"; }
  void TearDown() override { gate.Release(); }

  void ReportTo(const std::string& base) { world.config->TracerReportUrl = base + "/api/client_log"; }
  // Start-up, the configuration and the device id as open id, as the boot does.
  void Boot() {
    ASSERT_TRUE(world.Start());
    world.Tracer().SetConfig(kConfig);
    world.Tracer().SetOpenId("device-1");
  }
  void Log(const std::string& key, TraceParamsPtr params = nullptr) {
    world.Tracer().LogEvent(key, params ? params : MakeTraceParams({}));
  }
  // The next start of the program on the same preference store, booted.
  void Restart() {
    world.Relaunch();
    Boot();
  }
  QarnTraceHelper& Qarn() { return *world.Tracer().QarnTracer(); }
  bool Idle() { return world.Tracer().QarnTracer() && Qarn().QueueCount() == 0 && !Qarn().Sending(); }
  std::vector<std::string> Events(const std::vector<std::string>& targets) {
    std::vector<std::string> names;
    for (const auto& t : targets) names.push_back(sftest::QueryValue(t, "event"));
    return names;
  }
  Gate gate;
};

TEST_F(Uploader, LevelStartGoesOutWithItsQueryInOrder) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  Boot();
  Orvex::Manager::DoPointManager::Ince().DoLevelStart(3);
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 1 && Idle(); }));
  const std::string target = server.Targets()[0];
  // rfind with position 0 is a starts-with test. It checks the raw text, so the path and the
  // leading fields are pinned before any decoding.
  EXPECT_EQ(target.rfind("/api/client_log?event=level_start&ts=1700000000500&level=3&", 0), 0u) << target;
  using Field = std::pair<std::string, std::string>;
  // ElementsAre wants exactly these twelve fields in this order, so an extra, missing or moved
  // field fails. The event's own "level" stands between the time and the common fields, and there
  // is no account_id before a log-in.
  EXPECT_THAT(sftest::QueryFields(target),
              ElementsAre(Field{"event", "level_start"}, Field{"ts", "1700000000500"}, Field{"level", "3"},
                          Field{"language", "en-US"}, Field{"app_id", "app-7"}, Field{"device_id", "device-1"},
                          Field{"platform", "1"}, Field{"brand", "Pixel Test"}, Field{"country_code", "US"},
                          Field{"udid", "device-1"}, Field{"network", "wifi"}, Field{"distinct_id", "device-1"}));
}

TEST_F(Uploader, NamesAndValuesArePercentEncoded) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  Boot();
  // The value holds characters that would break a query: a bare & or = would split it into further
  // fields. A space must become %20, not +, and é is two UTF-8 bytes, hence %C3%A9.
  Log("Prop1_use", MakeTraceParams({{"who am i", "a b&c=d/é"}}));
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 1 && Idle(); }));
  const std::string target = server.Targets()[0];
  EXPECT_NE(target.find("&who%20am%20i=a%20b%26c%3Dd%2F%C3%A9&"), std::string::npos) << target;
  EXPECT_EQ(sftest::QueryValue(target, "who am i"), "a b&c=d/é");
}

TEST_F(Uploader, EventsBeforeStartUpAreHeldThenSentInOrder) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  Log("Level_start");
  Log("Prop1_use");
  Log("Level_success");
  world.Tracer().SetConfig(kConfig);
  world.Tracer().SetOpenId("device-1");
  // The configuration and open id alone release nothing: all three events still wait until Start
  // runs.
  EXPECT_EQ(world.Tracer().WaitingCount(), 3u);
  ASSERT_TRUE(world.Start());
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 3 && Idle(); }));
  EXPECT_THAT(Events(server.Targets()), ElementsAre("level_start", "prop1_use", "level_success"));
}

// An outage: three tries of the first event, one warning, every event kept in order; later
// tries are one each and say nothing new; the first answer is said once and everything goes
// out in order, each event once.
TEST_F(Uploader, UnreachableServerIsSaidOnceEventsWaitAndGoOutInOrderWhenItIsBack) {
  SilentServer server;
  ReportTo(server.Base());
  Boot();
  world.logs.Clear();  // the geolocation service is not reachable either
  Log("Level_start");
  Log("Prop1_use");
  ASSERT_TRUE(world.StepUntil([&] { return Qarn().ServerDown(); }));
  EXPECT_THAT(Events(server.Targets()), ElementsAre("level_start", "level_start", "level_start"));
  EXPECT_EQ(Qarn().QueueCount(), 2u);
  EXPECT_FALSE(Qarn().HasReportsToSend());  // a program ending now does not wait for the next try
  Log("Level_success");
  const std::string down = "QarnSDK: log server " + server.Address() + " not reachable; reports kept, retrying";
  // The next try (after a second) is one request, and the outage is not said again.
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 4 && !Qarn().Sending(); }));
  EXPECT_TRUE(Qarn().ServerDown());
  std::vector<std::string> warnings;
  for (const auto& line : world.logs.Lines()) {
    if (line.level != Level::Info) warnings.push_back(line.text);
  }
  EXPECT_THAT(warnings, ElementsAre(down));

  server.StartAnswering();
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 7 && Idle(); }));
  for (int i = 0; i < 10; ++i) world.Step();
  const auto events = Events(server.Targets());
  EXPECT_THAT(std::vector<std::string>(events.begin() + 4, events.end()),
              ElementsAre("level_start", "prop1_use", "level_success"));
  EXPECT_EQ(server.Targets().size(), 7u);
  EXPECT_EQ(world.logs.Count(Level::Warning), 1u);
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK: log server " + server.Address() + " reachable again"));
}

TEST_F(Uploader, HttpErrorStatusIsSentOnceAndLogged) {
  sftest::RecordingServer server([](const httplib::Request&, httplib::Response& res, int) { res.status = 500; });
  ReportTo(server.Base());
  Boot();
  // Cleared after Boot, so that the count of warnings below covers the two events only.
  world.logs.Clear();
  Log("Level_start");
  Log("Prop1_use");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 2 && Idle(); }));
  // An answer with status 500 still counts as an answer: each event is sent once, where a network
  // failure would bring three attempts. It is logged, but not as a warning.
  EXPECT_THAT(Events(server.Targets()), ElementsAre("level_start", "prop1_use"));
  EXPECT_EQ(world.logs.Count(Level::Warning), 0u);
  EXPECT_TRUE(world.logs.Contains("QarnSDK.Qarn.Report http error: HTTP/1.1 500"));
}

TEST_F(Uploader, QueueOfAHundredWhileTheServerIsSlowDropsTheNextWithOneWarning) {
  sftest::RecordingServer server([this](const httplib::Request&, httplib::Response&, int) { gate.Wait(); });
  ReportTo(server.Base());
  Boot();
  Log("Level_start");  // in flight, held by the slow server
  // No Step has run yet, so the send must have begun inside the log call itself.
  EXPECT_TRUE(Qarn().Sending());
  // The event in flight is not counted in the queue. Numbers 1 to 100 fill it and number 101 is
  // the one dropped.
  for (int i = 1; i <= 101; ++i) Log("Prop1_use", MakeTraceParams({{"n", i}}));
  EXPECT_EQ(Qarn().QueueCount(), 100u);
  std::vector<std::string> full;
  for (const auto& line : world.logs.Lines()) {
    if (line.text.find("Queue is full") != std::string::npos) full.push_back(line.text);
  }
  EXPECT_THAT(full, ElementsAre("QarnSDK.Qarn.Report warning: Queue is full, count = 100, sending = True"));

  gate.Release();
  // One event in flight and 100 queued make 101 requests. Index 0 is level_start, so targets[i]
  // must carry n = i, which also proves that the newest event was dropped and not the oldest.
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 101 && Idle(); }));
  const auto targets = server.Targets();
  EXPECT_EQ(sftest::QueryValue(targets.front(), "event"), "level_start");
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(sftest::QueryValue(targets[i], "n"), std::to_string(i));
}

TEST_F(Uploader, AfterALogInAccountIdJoinsDistinctIdAndBothStay) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  Boot();
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 1 && Idle(); }));

  LoginInfo login;
  login.account_type = 1;
  login.game_open_id = "acct-9";
  login.access_token = "token-secret";
  // The login is stored before the result is raised. The result carries only success, so the
  // account id expected below has to come from the stored login.
  LocalCache().SetLoginInfo(login);
  auto ok = std::make_shared<ResultInfo>();
  ok->success = true;
  QarnSDK::User().OnLoginResult.Raise(ok);
  Log("Prop1_use");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 2 && Idle(); }));
  // Setting the open id again after the log-in must not remove account_id from later events.
  world.Tracer().SetOpenId("device-1");
  Log("Level_success");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 3 && Idle(); }));

  const auto targets = server.Targets();
  // Takes the last three fields, where the identity fields stand; the target must have at least
  // three for the iterator arithmetic to hold.
  const auto tail = [](const std::string& target) {
    auto fields = sftest::QueryFields(target);
    return std::vector<std::pair<std::string, std::string>>(fields.end() - 3, fields.end());
  };
  using Field = std::pair<std::string, std::string>;
  EXPECT_EQ(sftest::QueryNames(targets[0]).back(), "distinct_id");
  EXPECT_THAT(tail(targets[1]),
              ElementsAre(Field{"network", "wifi"}, Field{"distinct_id", "device-1"}, Field{"account_id", "acct-9"}));
  EXPECT_THAT(tail(targets[2]),
              ElementsAre(Field{"network", "wifi"}, Field{"distinct_id", "device-1"}, Field{"account_id", "acct-9"}));
  // The access token is stored together with the account id, so this checks that it does not
  // travel along in the query.
  EXPECT_EQ(targets[1].find("token-secret"), std::string::npos);
}

// A log server that never answers, then one that does: what was queued, and the event whose
// request had no answer when the program ended, arrive at the next start, once each, in order,
// before the new events; a third start sends nothing again.
TEST_F(Uploader, ReportsUnansweredAtQuitArriveOnceInOrderAfterTheNextStart) {
  sftest::RecordingServer silent([this](const httplib::Request&, httplib::Response&, int) { gate.Wait(); });
  ReportTo(silent.Base());
  Boot();
  Log("Level_start", MakeTraceParams({{"n", 1}}));  // in flight at quit, never answered
  ASSERT_TRUE(world.StepUntil([&] { return silent.Targets().size() == 1; }));
  Log("Prop1_use", MakeTraceParams({{"n", 2}}));
  Log("Level_success", MakeTraceParams({{"n", 3}}));
  EXPECT_EQ(Qarn().QueueCount(), 2u);
  world.Quit(std::chrono::milliseconds(100));
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Qarn.Report: kept 3 waiting events for the next start"));
  gate.Release();

  sftest::RecordingServer server;
  ReportTo(server.Base());
  Restart();
  Log("Level_start", MakeTraceParams({{"n", 4}}));
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() >= 4 && Idle(); }));
  for (int i = 0; i < 10; ++i) world.Step();
  const auto targets = server.Targets();
  EXPECT_THAT(Events(targets), ElementsAre("level_start", "prop1_use", "level_success", "level_start"));
  for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(sftest::QueryValue(targets[i], "n"), std::to_string(i + 1));
  EXPECT_FALSE(engine::Prefs::HasKey(QarnTraceHelper::STORE_KEY));

  // A third start sends nothing again.
  world.Quit();
  world.Relaunch();
  Boot();
  for (int i = 0; i < 10; ++i) world.Step();
  EXPECT_EQ(server.Targets().size(), 4u);
}

// A program that ends waits for the reports that can still go out (frames step while a reply
// is awaited), and not at all while the log server is known to be down.
TEST_F(Uploader, TheExitWaitSendsWhatCanGoOutAndSkipsADownServer) {
  {
    sftest::RecordingServer server;
    ReportTo(server.Base());
    Boot();
    Log("Level_start");
    Log("Prop1_use");
    EXPECT_TRUE(QarnSDK::ReportsPending());
    QarnSDK::FinishReports(*world.app, std::chrono::seconds(20));
    EXPECT_FALSE(QarnSDK::ReportsPending());
    EXPECT_THAT(Events(server.Targets()), ElementsAre("level_start", "prop1_use"));
  }
  SilentServer silent;
  ReportTo(silent.Base());
  Restart();
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return Qarn().ServerDown() && engine::HttpClient::Instance().InFlight() == 0; }));
  const std::int64_t frames = engine::Time::FrameCount();
  QarnSDK::FinishReports(*world.app, std::chrono::seconds(20));
  EXPECT_EQ(engine::Time::FrameCount(), frames);
  world.Quit();
  EXPECT_TRUE(world.logs.Has(Level::Info, "QarnSDK.Qarn.Report: kept 1 waiting events for the next start"));
}

// A full queue behind an event the server could not take: all of them are kept, the one tried
// first still first.
TEST_F(Uploader, AFullQueueBehindAFailedEventIsKeptWhole) {
  SilentServer silent;
  ReportTo(silent.Base());
  Boot();
  for (int i = 1; i <= 102; ++i) Log("Prop1_use", MakeTraceParams({{"n", i}}));  // the last one finds the queue full
  ASSERT_TRUE(world.StepUntil([&] { return Qarn().ServerDown(); }));
  EXPECT_EQ(Qarn().QueueCount(), 101u);
  world.Quit();

  sftest::RecordingServer server;
  ReportTo(server.Base());
  Restart();
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 101 && Idle(); }));
  const auto targets = server.Targets();
  for (int i = 0; i < 101; ++i) EXPECT_EQ(sftest::QueryValue(targets[i], "n"), std::to_string(i + 1));
  EXPECT_FALSE(world.logs.Contains("kept events are unreadable"));
}

// Events the trace manager still held for start-up (the geolocation answer had not come) are
// kept with the queue and go out once after the next start, ahead of new ones.
TEST_F(Uploader, EventsHeldForStartUpAtQuitAreKeptAndArriveOnceAfterTheNextStart) {
  sftest::RecordingServer slowLocation([this](const httplib::Request&, httplib::Response&, int) { gate.Wait(); });
  world.config->LocationUrl = slowLocation.Base() + "/api/client";
  sftest::RecordingServer server;
  ReportTo(server.Base());
  world.host->Initialize("");
  world.Tracer().SetConfig(kConfig);
  world.Tracer().SetOpenId("device-1");
  Log("Level_start", MakeTraceParams({{"n", 1}}));
  Log("Prop1_use", MakeTraceParams({{"n", 2}}));
  ASSERT_TRUE(world.StepUntil([&] { return slowLocation.Targets().size() == 1; }));
  EXPECT_FALSE(QarnSDK::IsInited());
  world.Quit(std::chrono::milliseconds(100));
  EXPECT_TRUE(engine::Prefs::HasKey(TraceManager::STORE_KEY));
  gate.Release();

  world.config->LocationUrl = server.Base() + "/api/client";
  Restart();
  Log("Level_success", MakeTraceParams({{"n", 3}}));
  ASSERT_TRUE(world.StepUntil([&] { return server.TargetsOf("/api/client_log").size() >= 3 && Idle(); }));
  for (int i = 0; i < 10; ++i) world.Step();
  const auto targets = server.TargetsOf("/api/client_log");
  EXPECT_THAT(Events(targets), ElementsAre("level_start", "prop1_use", "level_success"));
  for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(sftest::QueryValue(targets[i], "n"), std::to_string(i + 1));
  EXPECT_FALSE(engine::Prefs::HasKey(TraceManager::STORE_KEY));
}

// The host torn down while an event is in flight (its scene gone, the process going on):
// that request is aborted without an answer, so the next host of the process sends that event
// again, then what follows.
TEST_F(Uploader, HostTornDownMidSendLeavesTheNextHostSending) {
  sftest::RecordingServer server([this](const httplib::Request&, httplib::Response&, int hit) {
    if (hit == 1) gate.Wait();
  });
  ReportTo(server.Base());
  Boot();
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 1; }));
  EXPECT_TRUE(Qarn().Sending());
  world.MakeHost();
  EXPECT_FALSE(Qarn().Sending());
  EXPECT_EQ(engine::HttpClient::Instance().InFlight(), 0u);
  gate.Release();
  Log("Level_success");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 3 && Idle(); }));
  EXPECT_THAT(Events(server.Targets()), ElementsAre("level_start", "level_start", "level_success"));
}

// The boot of a new scene loop in the same process (the first host gone with its scene)
// makes a host without a configuration of its own: it carries on with the one the SDK
// started with, so its events go where the first host's went, with the same fields.
TEST_F(Uploader, ALaterHostOfTheProcessReportsAsTheFirstDid) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  Boot();
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 1 && Idle(); }));

  // The old app is destroyed before the new one is built; a plain assignment would construct the
  // second while the first still lived.
  world.app.reset();
  world.app = std::make_unique<engine::App>();
  QarnSDK& later = QarnSDK::CreateHost(world.app->GetScene());
  world.host = &later;
  // Compares addresses: the later host must use the very same configuration object, not an equal
  // one.
  EXPECT_EQ(&later.GetConfig(), world.config.get());
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return server.Targets().size() == 2 && Idle(); }));
  EXPECT_FALSE(world.logs.Has(Level::Error, "QarnSDK.Init error: Already initialized."));

  // The time may differ between the two sends, so it is removed; all other fields must match in
  // value and order.
  const auto withoutTime = [](const std::string& target) {
    auto fields = sftest::QueryFields(target);
    std::erase_if(fields, [](const auto& field) { return field.first == "ts"; });
    return fields;
  };
  const auto targets = server.Targets();
  EXPECT_EQ(withoutTime(targets[1]), withoutTime(targets[0]));
  EXPECT_EQ(sftest::QueryValue(targets[1], "distinct_id"), "device-1");
}

// Without the init call (UseGUI off) the geolocation answer is the only location there is: the
// uploader's reports carry it.
TEST_F(Uploader, TheGeolocationAnswerReachesTheReports) {
  sftest::RecordingServer server([](const httplib::Request& req, httplib::Response& res, int) {
    if (req.path == "/api/client") {
      res.set_content(R"({"ip":"10.0.0.1","country_code":"DE","country":"Germany","state":"Berlin","city":"Mitte"})",
                      "application/json");
    }
  });
  world.config->LocationUrl = server.Base() + "/api/client";
  ReportTo(server.Base());
  Boot();
  Log("Level_start");
  ASSERT_TRUE(world.StepUntil([&] { return server.TargetsOf("/api/client_log").size() == 1 && Idle(); }));
  const std::string target = server.TargetsOf("/api/client_log")[0];
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ip", "10.0.0.1"}, {"country_code", "DE"}, {"country", "Germany"}, {"province", "Berlin"}, {"city", "Mitte"}}) {
    EXPECT_EQ(sftest::QueryValue(target, name), value) << name << " in " << target;
  }
}

// A server that answers every call with a redirect whose target carries credentials: neither
// the uploader's nor an account call's log lines, verbose or quiet, nor the result handed to
// the caller, carries the target's query, fragment or user part.
class RedirectTexts : public Uploader, public testing::WithParamInterface<bool> {};

TEST_P(RedirectTexts, NameTheTargetWithoutItsSecrets) {
  sftest::RecordingServer server([](const httplib::Request&, httplib::Response& res, int) {
    res.set_redirect("https://user:pw-SECRET1@evil.example:444/cb?access_token=SECRET2&state=s#SECRET3", 302);
    res.set_content("moved", "text/plain");
  });
  world.config->VerboseLog = GetParam();
  world.config->WebUrl = server.Base() + "/ums";
  ReportTo(server.Base());
  Boot();
  Log("Level_start");
  std::shared_ptr<ResultInfo> result;
  WebServer::Call(WebAPI::LoginAuth, HttpVerb::POST, WebParams{{"game_open_id", "g"}, {"access_token", "t"}},
                  [&](std::shared_ptr<ResultInfo> r) { result = std::move(r); });
  ASSERT_TRUE(world.StepUntil([&] { return result && server.TargetsOf("/api/client_log").size() == 1 && Idle(); }));
  const std::string shown = "(redirect to https://evil.example:444/cb not followed)";
  EXPECT_EQ(result->error, 302);
  EXPECT_NE(result->message.find(shown), std::string::npos) << result->message;
  EXPECT_TRUE(world.logs.Contains("QarnSDK.Qarn.Report http error: HTTP/1.1 302 Found " + shown));
  EXPECT_TRUE(world.logs.Contains("QarnSDK.Http Error:HTTP/1.1 302 Found " + shown));
  for (const std::string& line : world.logs.Texts()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  EXPECT_EQ(result->message.find("SECRET"), std::string::npos) << result->message;
}

INSTANTIATE_TEST_SUITE_P(Logs, RedirectTexts, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Verbose" : "Quiet"; });

struct StoredCase {
  const char* name;
  const char* text;
};

// WithParamInterface adds GetParam without a second testing::Test base, which Uploader already
// brings.
class DamagedStore : public Uploader, public testing::WithParamInterface<StoredCase> {};

TEST_P(DamagedStore, IsLoggedAndDroppedAndSendingGoesOn) {
  sftest::RecordingServer server;
  ReportTo(server.Base());
  // Planted before Boot, because kept events are read during start-up.
  engine::Prefs::SetString(QarnTraceHelper::STORE_KEY, GetParam().text);
  Boot();
  EXPECT_TRUE(world.logs.Contains("QarnSDK.Qarn.Report: kept events are unreadable"));
  EXPECT_FALSE(engine::Prefs::HasKey(QarnTraceHelper::STORE_KEY));
  Log("Level_start");
  // The number of requests is left open, since the BadEntry text begins with a well-formed event.
  // Only the last one has to be the event logged here.
  ASSERT_TRUE(world.StepUntil([&] { return !server.Targets().empty() && Idle(); }));
  EXPECT_EQ(Events(server.Targets()).back(), "level_start");
}

// The texts fail at different depths: not JSON at all, JSON without an event list, and a list
// whose later entries have the wrong shape. The lambda turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedStore,
    testing::Values(StoredCase{"NotJson", "{{{"}, StoredCase{"NoList", "{\"version\":1}"},
                    StoredCase{"BadEntry", "{\"events\":[{\"event\":\"ok\"},7,{\"event\":\"x\",\"params\":[[1,2]]}]}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NetCase {
  engine::NetworkReachability reachability;
  const char* mark;
};

class Netmark : public testing::TestWithParam<NetCase> {};

TEST_P(Netmark, NamesTheKindOfNetwork) {
  engine::ScopedFakeDevice device;
  device->reachability = GetParam().reachability;
  EXPECT_EQ(QarnTraceHelper::GetNetmark(), GetParam().mark);
}

// Only Carrier yields "mobile"; having no network at all is reported as "wifi", the same as a
// local network.
INSTANTIATE_TEST_SUITE_P(Reachability, Netmark,
                         testing::Values(NetCase{engine::NetworkReachability::None, "wifi"},
                                         NetCase{engine::NetworkReachability::Carrier, "mobile"},
                                         NetCase{engine::NetworkReachability::LocalNetwork, "wifi"}));

TEST_F(Uploader, WithoutReportUrlEventsVanishSilently) {
  world.config->TracerReportUrl = "";
  Boot();
  world.logs.Clear();
  Log("Level_start");
  // Qarn() dereferences this pointer, so it is asserted first. The helper exists here even though
  // it cannot report.
  ASSERT_NE(world.Tracer().QarnTracer(), nullptr);
  EXPECT_FALSE(Qarn().Reportable());
  EXPECT_EQ(world.logs.Count(Level::Warning), 0u);
}

}  // namespace
