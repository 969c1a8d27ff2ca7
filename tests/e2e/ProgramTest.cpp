// A headless run of the program reporting to the dev server: its SDK configuration comes
// from an asset layer in front of the shipped assets, and what the run sent is read back
// from the server's event list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tests/e2e/Fetch.h"
#include "tests/e2e/Process.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServices.h"

namespace {

using Json = nlohmann::json;

// Every event the server kept (on one page: a run sends far fewer than the largest page).
Json Events(const sftest::DevServer& server) {
  engine::HttpRequestSpec spec;
  spec.url = server.Http() + "/_events?limit=10000";
  spec.timeoutSeconds = 10;
  return Json::parse(sftest::Fetch(std::move(spec), std::chrono::seconds(20)).body, nullptr, false);
}

std::string ReadProgramFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The SDK configuration of a run against `server`, as an asset layer in front of the shipped
// assets; returns the asset roots to pass.
std::string PointSdkAt(const sftest::DevServer& server, sftest::TempDir& dir) {
  const Json config{{"VerboseLog", false},
                    {"UseGUI", false},
                    {"TracerReportUrl", server.Http() + "/api/client_log"},
                    {"LocationUrl", server.Https() + "/api/client"},
                    {"WebUrl", server.Https() + "/ums"},
                    {"CaFile", server.CaFile()},
                    {"AdjustAppToken_Android", "e2eapptoken1"},
                    {"AdjustCollectorUrl", server.Https() + "/collect/adjust"},
                    {"FirebaseCollectorUrl", server.Https() + "/collect/firebase"},
                    {"FacebookCollectorUrl", server.Https() + "/collect/facebook"}};
  dir.Write("layer/QarnSDK-Config.json", config.dump(2));
  return (dir / "layer").string() + ":" + SF_BUILD_ASSETS_DIR + ":" + SF_SOURCE_ASSETS_DIR;
}

// The values of `field` in the parameters of the events of `service`, in arrival order.
std::vector<std::string> FieldOf(const Json& events, const std::string& service, const std::string& field) {
  std::vector<std::string> out;
  for (const Json& e : events["events"]) {
    if (e["service"] == service && e["params"].contains(field)) out.push_back(e["params"][field].get<std::string>());
  }
  return out;
}

TEST(Program, HeadlessRunReportsToTheDevServerOverVerifiedTls) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const std::string roots = PointSdkAt(server, dir);
  const int status = sftest::RunToEnd({SF_PROGRAM_EXE, "--frames", "300", "--prefs", (dir / "prefs.db").string(),
                                       "--assets", roots},
                                      dir / "run.txt");
  const std::string log = ReadProgramFile(dir / "run.txt");
  ASSERT_EQ(status, 0) << log;
  EXPECT_NE(log.find("cfg = key,qarn,"), std::string::npos) << log;  // the boot hand-over ran

  const Json events = Events(server);
  ASSERT_TRUE(events.is_object());
  std::vector<std::string> services;
  for (const Json& e : events["events"]) services.push_back(e["service"]);
  EXPECT_THAT(services, testing::Contains("location")) << events.dump(1);
  EXPECT_THAT(services, testing::Contains("facebook")) << events.dump(1);
  for (const Json& e : events["events"]) {
    if (e["service"] == "facebook") {
      EXPECT_EQ(e["params"].value("kind", ""), "activate_app");
    }
    if (e["service"] == "log") {
      // Every report carries the device's resident parameters.
      for (const char* key : {"event", "ts", "language", "device_id", "platform", "udid", "network", "distinct_id"}) {
        EXPECT_TRUE(e["params"].contains(key)) << key << " in " << e.dump();
      }
    }
  }
  EXPECT_EQ(server.Stop(), 0);
}

// The autoplay through the real screens: the game's own boot makes the SDK host, and the
// levels' points reach every backend the shipped trace configuration names for them.
TEST(Program, HeadlessAutoplayReportsTheLevelsEvents) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const std::string roots = PointSdkAt(server, dir);
  const int status = sftest::RunToEnd({SF_PROGRAM_EXE, "--headless", "--runs", "2", "--prefs",
                                       (dir / "prefs.db").string(), "--assets", roots},
                                      dir / "run.txt", std::chrono::seconds(600));
  const std::string log = ReadProgramFile(dir / "run.txt");
  ASSERT_EQ(status, 0) << log;
  // The bot's result of the first run decides which points it raised.
  const bool firstWon = log.find("\"run\":1,\"result\":\"win\"") != std::string::npos;
  ASSERT_TRUE(firstWon || log.find("\"run\":1,\"result\":\"fail\"") != std::string::npos) << log;

  const Json events = Events(server);
  ASSERT_TRUE(events.is_object());
  const std::vector<std::string> reported = FieldOf(events, "log", "event");
  const std::vector<std::string> adjusted = FieldOf(events, "adjust", "event_token");
  using testing::Contains;
  // Level 1 was entered from the menu and then either won or lost with its best combo.
  EXPECT_THAT(reported, Contains("level_start")) << events.dump(1);
  EXPECT_THAT(reported, Contains("level1_maxcomob")) << events.dump(1);
  EXPECT_THAT(adjusted, Contains("q7k2m9")) << events.dump(1);
  EXPECT_THAT(adjusted, Contains("c1r5tz")) << events.dump(1);
  if (firstWon) {
    EXPECT_THAT(reported, Contains("level_success")) << events.dump(1);
    EXPECT_THAT(adjusted, Contains("x3h8pd")) << events.dump(1);
    EXPECT_THAT(FieldOf(events, "firebase", "name"), Contains("level_up")) << events.dump(1);
  }
  std::vector<std::string> startedLevels;
  for (const Json& e : events["events"]) {
    if (e["service"] == "log" && e["params"].value("event", "") == "level_start") {
      startedLevels.push_back(e["params"].value("level", ""));
    }
    if (e["service"] == "adjust") {
      EXPECT_FALSE(e["params"].value("openid", "").empty()) << e.dump();
    }
  }
  EXPECT_THAT(startedLevels, Contains("1")) << events.dump(1);
  EXPECT_EQ(server.Stop(), 0);
}

// The lines of `log` that start with `prefix`, without it.
std::vector<std::string> LinesAfter(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

// Three runs with none of the services there (the shipped addresses, on ports where nothing
// listens): each service is said once, the reports are kept, and the next start, with the
// dev server there, delivers each of them once, in the order they were logged.
TEST(Program, WithoutTheServicesEachIsSaidOnceAndTheReportsArriveOnceAtTheNextStart) {
  sftest::TempDir dir;
  const std::string https = "https://127.0.0.1:" + std::to_string(sftest::RefusingPort());
  const std::string http = sftest::RefusingBase();
  const Json away{{"TracerReportUrl", http + "/api/client_log"},     {"LocationUrl", https + "/api/client"},
                  {"WebUrl", https + "/ums"},                        {"FirebaseCollectorUrl", https + "/collect/firebase"},
                  {"AdjustCollectorUrl", https + "/collect/adjust"}, {"FacebookCollectorUrl", https + "/collect/facebook"}};
  dir.Write("away/QarnSDK-Config.json", away.dump(2));
  const std::string prefs = (dir / "prefs.db").string();
  const int status = sftest::RunToEnd({SF_PROGRAM_EXE, "--headless", "--runs", "3", "--prefs", prefs, "--assets",
                                       (dir / "away").string() + ":" + SF_BUILD_ASSETS_DIR + ":" + SF_SOURCE_ASSETS_DIR},
                                      dir / "away.txt", std::chrono::seconds(600));
  const std::string log = ReadProgramFile(dir / "away.txt");
  ASSERT_EQ(status, 0) << log;
  const std::vector<std::string> warnings = LinesAfter(log, "[warning] ");
  EXPECT_THAT(warnings, testing::UnorderedElementsAre(
                            "QarnSDK: log server " + http.substr(7) + " not reachable; reports kept, retrying",
                            "QarnSDK: geolocation service " + https.substr(8) + " not reachable; going on without a location",
                            "Facebook collector " + https.substr(8) + " not reachable; events dropped",
                            "QarnSDK Could not resolve all Firebase dependencies: UnavailableOther"))
      << log;
  // What the uploader was handed, in order (the shipped trace table names each key in lower case).
  std::vector<std::string> logged;
  for (std::string key : LinesAfter(log, "[info] QarnSDK.LogEvent:")) {
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    logged.push_back(key);
  }
  ASSERT_FALSE(logged.empty()) << log;
  EXPECT_NE(log.find("QarnSDK.Qarn.Report: kept " + std::to_string(logged.size()) + " waiting events"), std::string::npos)
      << log;

  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const std::string roots = PointSdkAt(server, dir);
  ASSERT_EQ(sftest::RunToEnd({SF_PROGRAM_EXE, "--frames", "30", "--prefs", prefs, "--assets", roots}, dir / "back.txt"), 0)
      << ReadProgramFile(dir / "back.txt");
  const Json events = Events(server);
  ASSERT_TRUE(events.is_object());
  EXPECT_EQ(FieldOf(events, "log", "event"), logged) << events.dump(1);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
