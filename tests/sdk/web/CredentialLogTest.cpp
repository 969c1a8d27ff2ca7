// A verbose run of calls that carry every kind of credential, in requests and replies:
// no captured log line may contain any of their values.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/FakeDevice.h"
#include "engine/net/HttpClient.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/web/WebServer.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/support/StepUntil.h"

namespace {

using namespace com::qarn::sdk;

// Each value is distinctive text, so a plain substring search finds a leak. The sent and replied
// access tokens differ, so a failure tells which direction leaked. A value used below is checked
// only if it is also listed here.
constexpr const char* kSecrets[] = {"PW-plain-Secret9", "PW-old-Secret8",   "TOKEN-login-77",
                                    "TOKEN-check-55",   "AUTH-code-123456", "ACCESS-token-reply-99",
                                    "ACCESS-token-sent-42"};

TEST(CredentialLogs, NoLineCarriesACredentialValue) {
  httplib::Server server;
  server.set_keep_alive_max_count(1);
  auto reply = [](const httplib::Request& req, httplib::Response& res) {
    if (req.path.find("loginAuth") != std::string::npos) {
      res.status = 401;
      res.set_content(R"({"success":false,"error":401,"access_token":"ACCESS-token-reply-99"})", "application/json");
    } else if (req.path.find("login") != std::string::npos) {
      res.set_content(R"({"success":true,"account_type":1,"game_open_id":"g","access_token":"ACCESS-token-reply-99",)"
                      R"("data":{"user_social_list":[{"social_type":"google","open_id":"o","token":"TOKEN-login-77"}]}})",
                      "application/json");
    } else {
      res.set_content(R"({"success":true,"auth_code":"AUTH-code-123456"})", "application/json");
    }
  };
  server.Get(".*", reply);
  server.Post(".*", reply);
  server.Delete(".*", reply);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  engine::ScopedFakeDevice device;
  engine::log::Capture logs;
  {
    sftest::SdkTestHost sdk;
    sdk.config->VerboseLog = true;
    sdk.config->WebUrl = "http://127.0.0.1:" + std::to_string(port) + "/ums/";

    const std::pair<WebAPI, WebParams> calls[] = {
        {WebAPI::Login, {{"account", "bob"}, {"password", "PW-plain-Secret9"}, {"token", "TOKEN-login-77"}}},
        {WebAPI::LoginAuth, {{"game_open_id", "g"}, {"access_token", "ACCESS-token-sent-42"}}},
        {WebAPI::Bind, {{"access_token", "ACCESS-token-sent-42"}, {"check_token", "TOKEN-check-55"}}},
        {WebAPI::ResetPassword, {{"old_password", "PW-old-Secret8"}, {"password", "PW-plain-Secret9"}}},
        {WebAPI::FindBackPassword, {{"auth_code", "AUTH-code-123456"}, {"password", "PW-plain-Secret9"}}},
    };
    int done = 0;
    for (const auto& [api, params] : calls) {
      WebServer::Call(api, HttpVerb::POST, params, [&](std::shared_ptr<ResultInfo>) { ++done; });
    }
    WebServer::Call(WebAPI::VerifyMailValid, HttpVerb::GET, WebParams{{"auth_code", "AUTH-code-123456"}},
                    [&](std::shared_ptr<ResultInfo>) { ++done; });
    WebServer::CallEx(WebAPI::Delete, HttpVerb::DELETE, WebParams{{"token", "TOKEN-login-77"}},
                      [&](bool, int, const std::string&) { ++done; });
    sftest::StepUntil(sdk.app, [&] { return done >= 7; });
    EXPECT_EQ(done, 7);
  }
  server.stop();
  thread.join();

  const auto lines = logs.Texts();
  EXPECT_TRUE(logs.Contains("/ums/api/login?account=bob&password=***&token=***&rand="));
  EXPECT_TRUE(logs.Contains("QarnSDK.Nerwork Finish:"));
  EXPECT_TRUE(logs.Contains("QarnSDK.Web result:[LoginInfo:account_type=1, game_open_id=g"));
  for (const std::string& line : lines) {
    for (const char* secret : kSecrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

}  // namespace
