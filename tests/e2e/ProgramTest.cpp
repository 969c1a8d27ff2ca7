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
#include "tests/e2e/Process.h"
#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::json;

Json Events(const sftest::DevServer& server) {
  engine::HttpRequestPtr request = engine::HttpClient::Instance().Get(server.Http() + "/_events", 10);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request->IsDone() && std::chrono::steady_clock::now() < limit) {
    engine::HttpClient::Instance().Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Json::parse(request->Result().body, nullptr, false);
}

std::string ReadProgramFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Program, HeadlessRunReportsToTheDevServerOverVerifiedTls) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Json config{{"VerboseLog", false},
                    {"UseGUI", false},
                    {"TracerReportUrl", server.Http() + "/api/client_log"},
                    {"LocationUrl", server.Https() + "/api/client"},
                    {"WebUrl", server.Https() + "/ums"},
                    {"CaFile", server.CaFile()},
                    {"FirebaseCollectorUrl", server.Https() + "/collect/firebase"},
                    {"FacebookCollectorUrl", server.Https() + "/collect/facebook"}};
  dir.Write("layer/QarnSDK-Config.json", config.dump(2));
  const std::string roots = (dir / "layer").string() + ":" + SF_BUILD_ASSETS_DIR + ":" + SF_SOURCE_ASSETS_DIR;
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

}  // namespace
