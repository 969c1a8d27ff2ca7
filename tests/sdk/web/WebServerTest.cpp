// httplib first: the resolver header it pulls in defines DELETE, which HttpVerb.h removes.
#include <httplib.h>

#include "sdk/web/WebServer.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/FakeDevice.h"
#include "engine/net/HttpClient.h"
#include "sdk/account/LoginInfo.h"
#include "sdk/web/ErrorType.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestServices.h"

namespace {

using namespace com::qarn::sdk;
using engine::log::Level;

// A loopback server on a free port; records every request it gets.
using LoopbackServer = sftest::LoopbackHttpServer;

void Json200(httplib::Response& res, const std::string& body) { res.set_content(body, "application/json"); }

class WebCall : public testing::Test {
 protected:
  engine::ScopedFakeDevice device;
  sftest::SdkTestHost sdk;
  engine::log::Capture logs;

  void SetUp() override {
    engine::Random::Seed(7);
    // The value is in seconds: TimedOutAttemptIsRetried sets it to 1, and a reply held back for
    // 1600 ms then counts as timed out.
    sdk.config->Timeout = 5;
  }

  // Both addresses are set because Location has its own absolute address, while the other calls
  // append their path to WebUrl. WebUrl must end with a slash, as the path is added without one.
  void PointAt(const LoopbackServer& server) {
    sdk.config->WebUrl = server.Base() + "/ums/";
    sdk.config->LocationUrl = server.Base() + "/api/client";
  }

  // Steps frames until `done` holds (or a generous real-time limit passes).
  bool StepUntil(const std::function<bool()>& done) { return sftest::StepUntil(sdk.app, done); }

  // Runs one call with a result callback and returns what it delivered (after a few
  // more frames, so a second delivery would show).
  std::shared_ptr<ResultInfo> RunCall(WebAPI api, HttpVerb verb, std::optional<WebParams> params, int* deliveries) {
    std::shared_ptr<ResultInfo> result;
    int calls = 0;
    WebServer::Call(api, verb, std::move(params), [&](std::shared_ptr<ResultInfo> r) {
      result = std::move(r);
      ++calls;
    });
    // A timeout here only records a failure, and the function then returns a null result. Callers
    // therefore check the pointer with ASSERT_TRUE before they read from it.
    EXPECT_TRUE(StepUntil([&] { return calls > 0; }));
    for (int i = 0; i < 5; ++i) sdk.app.Step(0.016f);
    *deliveries = calls;
    return result;
  }
};

// Parameters keep the order in which they were given (b before a), and rand comes last. In the
// value "x y&z" the space becomes %20 and the ampersand %26, so it cannot split the query. With no
// parameters, rand is the whole query. regex_match must cover the entire target, so an extra field
// would fail the test.
TEST_F(WebCall, GetCarriesQueryInOrderThenRand) {
  LoopbackServer server([](auto&, auto& res, int) { Json200(res, R"({"success":true})"); });
  PointAt(server);
  int n = 0;
  auto result = RunCall(WebAPI::CheckUseable, HttpVerb::GET, WebParams{{"b", "2"}, {"a", "1"}, {"sp", "x y&z"}}, &n);
  RunCall(WebAPI::Init, HttpVerb::GET, std::nullopt, &n);
  RunCall(WebAPI::Delete, HttpVerb::DELETE, WebParams{{"appid", "app"}}, &n);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success);
  const auto seen = server.Requests();
  // ASSERT stops the test here if a request is missing, because the lines below index into the
  // list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_TRUE(std::regex_match(seen[0].target, std::regex(R"(/ums/api/checkAccountUnique\?b=2&a=1&sp=x%20y%26z&rand=\d+)")))
      << seen[0].target;
  EXPECT_TRUE(std::regex_match(seen[1].target, std::regex(R"(/ums/api/initpros\?rand=\d+)"))) << seen[1].target;
  EXPECT_EQ(seen[2].method, "DELETE");
  EXPECT_TRUE(std::regex_match(seen[2].target, std::regex(R"(/ums/api/delUser\?appid=app&rand=\d+)")))
      << seen[2].target;
}

TEST_F(WebCall, PostCarriesFormFieldsInOrderThenRand) {
  LoopbackServer server([](auto&, auto& res, int) { Json200(res, R"({"success":true})"); });
  PointAt(server);
  int n = 0;
  // The field without a value is left out of the body and logged as an error, but the call is
  // still sent with the remaining fields. The fields travel in the body, so the target has no
  // query.
  WebParams params{{"appid", "app-1"}, {"email", "a@b.cd"}, {"skip", std::nullopt}, {"language", "en"}};
  RunCall(WebAPI::RegistByEmail, HttpVerb::POST, params, &n);
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/ums/api/registerByEmail");
  EXPECT_TRUE(std::regex_match(seen[0].body, std::regex(R"(appid=app-1&email=a%40b\.cd&language=en&rand=\d+)")))
      << seen[0].body;
  EXPECT_TRUE(logs.Has(Level::Error, "QarnSDK.AddField error:skip, the value is absent"));
}

TEST_F(WebCall, LocationUsesItsAbsoluteAddressAndGivesTheRawText) {
  LoopbackServer server([](auto&, auto& res, int) { Json200(res, R"({"ip":"10.0.0.1","country":"Germany"})"); });
  PointAt(server);
  sdk.config->WebUrl = sftest::RefusingBase() + "/ums/";
  bool ok = false;
  int code = -1;
  std::string content;
  int n = 0;
  WebServer::CallEx(WebAPI::Location, HttpVerb::GET, std::nullopt, [&](bool s, int c, const std::string& text) {
    ok = s;
    code = c;
    content = text;
    ++n;
  });
  ASSERT_TRUE(StepUntil([&] { return n > 0; }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(content, R"({"ip":"10.0.0.1","country":"Germany"})");
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(std::regex_match(seen[0].target, std::regex(R"(/api/client\?rand=\d+)"))) << seen[0].target;
  EXPECT_EQ(WebServer::GetUrl(WebAPI::Location), server.Base() + "/api/client");
  EXPECT_EQ(WebServer::GetUrl(WebAPI::Login), sdk.config->WebUrl + "api/login");
}

TEST_F(WebCall, TransportFailureIsTriedThreeTimesThenANetworkFailure) {
  sdk.config->WebUrl = sftest::RefusingBase() + "/ums/";
  int n = 0;
  auto result = RunCall(WebAPI::Login, HttpVerb::POST, WebParams{{"account", "x"}}, &n);
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->error, 0);
  EXPECT_EQ(result->message, "Network error");
  EXPECT_TRUE(result->ioerror());
  for (const char* attempt : {"QarnSDK.Network Error:1, ", "QarnSDK.Network Error:2, ", "QarnSDK.Network Error:3, "}) {
    EXPECT_TRUE(logs.Contains(attempt)) << attempt;
  }
  EXPECT_FALSE(logs.Contains("QarnSDK.Network Error:4"));
}

// A 500 with an empty body is handled like a lost connection: it is tried three times, and the
// status does not reach the caller. A 401 that has a body is not retried, as
// UnauthorisedReplyWithBodyIsDeliveredOnceWithItsStatus shows.
TEST_F(WebCall, EmptyServerErrorIsRetriedAndEndsAsNetworkFailureNot500) {
  LoopbackServer server([](auto&, httplib::Response& res, int) { res.status = 500; });
  PointAt(server);
  int n = 0;
  auto result = RunCall(WebAPI::CheckUseable, HttpVerb::GET, WebParams{{"account", "x"}}, &n);
  EXPECT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ioerror());
  EXPECT_EQ(result->error, 0);
}

TEST_F(WebCall, EmptyReplyThenAnswerSucceedsOnTheSecondAttempt) {
  LoopbackServer server([](auto&, httplib::Response& res, int hit) {
    // Hits count from 1. The first reply is a 200 with no body, which is still a failed attempt
    // and is retried. The second is a refusal with content, which counts as an answer: retries
    // stop, error 405 and its message are passed on, and ioerror() stays false.
    if (hit == 1) res.status = 200;
    else Json200(res, R"({"success":false,"error":405,"message":"taken"})");
  });
  PointAt(server);
  int n = 0;
  auto result = RunCall(WebAPI::CheckUseable, HttpVerb::GET, WebParams{{"account", "x"}}, &n);
  EXPECT_EQ(server.Requests().size(), 2u);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->error, 405);
  EXPECT_EQ(result->message, "taken");
  EXPECT_FALSE(result->ioerror());
}

TEST_F(WebCall, UnauthorisedReplyWithBodyIsDeliveredOnceWithItsStatus) {
  LoopbackServer server([](auto&, httplib::Response& res, int) {
    res.status = 401;
    res.set_content(R"({"success":false,"error":401,"message":"token expired"})", "application/json");
  });
  PointAt(server);
  int n = 0;
  auto result = RunCall(WebAPI::LoginAuth, HttpVerb::POST, WebParams{{"game_open_id", "g"}, {"access_token", "t"}}, &n);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->success);
  EXPECT_EQ(result->error, static_cast<int>(ErrorType::TOKEN_EXPRIED));
  // The message is the HTTP status line; the text "token expired" from the body is not used.
  EXPECT_EQ(result->message, "HTTP/1.1 401 Unauthorized");
  EXPECT_TRUE(logs.Has(Level::Warning, "QarnSDK.Http Error:HTTP/1.1 401 Unauthorized"));
}

TEST_F(WebCall, TimedOutAttemptIsRetried) {
  LoopbackServer server([](auto&, httplib::Response& res, int hit) {
    // The 1600 ms delay is longer than the 1 second timeout set below but shorter than the
    // fixture's 5 seconds, so without that override the first attempt would succeed and no retry
    // would be seen.
    if (hit == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    Json200(res, R"({"success":true})");
  });
  PointAt(server);
  sdk.config->Timeout = 1;
  int n = 0;
  auto result = RunCall(WebAPI::CheckUseable, HttpVerb::GET, std::nullopt, &n);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success);
  EXPECT_TRUE(logs.Contains("QarnSDK.Network Error:1, "));
  EXPECT_FALSE(logs.Contains("QarnSDK.Network Error:2"));
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(WebCall, NoNetworkSendsNothingAndFailsAtTheEndOfTheFrame) {
  // A working server is in place, so the empty request list at the end proves that nothing was
  // sent, not merely that sending failed.
  LoopbackServer server([](auto&, auto& res, int) { Json200(res, R"({"success":true})"); });
  PointAt(server);
  device->reachability = engine::NetworkReachability::None;
  std::shared_ptr<ResultInfo> result;
  // raw and rawCode start with values that differ from the expected ones, so a callback that never
  // ran would fail the checks.
  bool raw = true;
  int rawCode = -1;
  std::string rawText;
  WebServer::Call(WebAPI::Init, HttpVerb::GET, std::nullopt, [&](std::shared_ptr<ResultInfo> r) { result = r; });
  WebServer::CallEx(WebAPI::Location, HttpVerb::GET, std::nullopt, [&](bool s, int c, const std::string& t) {
    raw = s;
    rawCode = c;
    rawText = t;
  });
  // Call has returned, but the failure is still pending; one Step delivers both callbacks. The raw
  // callback gets the error message in place of the reply text.
  EXPECT_FALSE(result);  // not before the end of the frame
  sdk.app.Step(0.016f);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ioerror());
  EXPECT_EQ(result->message, "Network error");
  EXPECT_FALSE(raw);
  EXPECT_EQ(rawCode, 0);
  EXPECT_EQ(rawText, "Network error");
  EXPECT_TRUE(logs.Has(Level::Warning, "QarnSDK.Web: Invalid network."));
  EXPECT_TRUE(server.Requests().empty());
}

// One reply body and what the call should make of it. isLogin is about the type of the result
// object, not about success, and jsonFailure says whether the parse error must appear in the log.
struct ReplyCase {
  WebAPI api;
  const char* body;
  bool success;
  int error;
  bool isLogin;
  bool jsonFailure;
};

class ReplyKinds : public WebCall, public testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyKinds, AreReadByTheCallsKind) {
  const ReplyCase& c = GetParam();
  LoopbackServer server([&](auto&, auto& res, int) { Json200(res, c.body); });
  PointAt(server);
  int n = 0;
  // Every case is sent as a GET, even the login calls, so the result type can depend only on the
  // API, not on the verb.
  auto result = RunCall(c.api, HttpVerb::GET, std::nullopt, &n);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->success, c.success);
  EXPECT_EQ(result->error, c.error);
  // The type is fixed by the API even when the body cannot be parsed: Login with "not json" still
  // gives a LoginInfo, with success false.
  EXPECT_EQ(std::dynamic_pointer_cast<LoginInfo>(result) != nullptr, c.isLogin);
  EXPECT_EQ(c.api == WebAPI::Init, std::dynamic_pointer_cast<InitializeInfo>(result) != nullptr);
  // The full-width comma after the name is part of the expected log text and must not be replaced
  // with an ASCII one.
  EXPECT_EQ(logs.Contains("QarnSDK.Json failed when web result:" + __InternalInfoAttribute::GetName(c.api) + "，"),
            c.jsonFailure);
  if (c.jsonFailure) {
    EXPECT_FALSE(result->message.empty());
  }
}

// For Init, a body that parses gives success even when it says "success":false, and only the HTML
// page fails. Parsing is not enough for VerifyMail: a string in the success field, or an array at
// the top level, is reported as a JSON failure with error 0. The LoginAuth case arrives with HTTP
// 200, so its 401 comes from the body.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyKinds,
    testing::Values(ReplyCase{WebAPI::Init, R"({"data":{"country_list":[]}})", true, 0, false, false},
                    ReplyCase{WebAPI::Init, R"({"success":false})", true, 0, false, false},
                    ReplyCase{WebAPI::Init, "<html>busy</html>", false, 0, false, true},
                    ReplyCase{WebAPI::Login, R"({"success":true,"account_type":1,"game_open_id":"g"})", true, 0,
                              true, false},
                    ReplyCase{WebAPI::Login, "not json", false, 0, true, true},
                    ReplyCase{WebAPI::LoginAuth, R"({"success":false,"error":401})", false, 401, true, false},
                    ReplyCase{WebAPI::VerifyMail, R"({"success":"yes"})", false, 0, false, true},
                    ReplyCase{WebAPI::VerifyMail, "[1,2]", false, 0, false, true},
                    ReplyCase{WebAPI::CheckUseable, R"({"success":true,"error":0,"message":"ok"})", true, 0, false,
                              false}));

TEST_F(WebCall, InitReplyCarriesTheRegionList) {
  LoopbackServer server([](auto&, auto& res, int) {
    Json200(res, R"({"success":true,"data":{"country_list":[{"idd":86,"name":"China","iso2":"CN","regex":"^86"}]}})");
  });
  PointAt(server);
  int n = 0;
  auto init = std::dynamic_pointer_cast<InitializeInfo>(RunCall(WebAPI::Init, HttpVerb::GET, std::nullopt, &n));
  // The pointers are tested from the outside in, and the size is asserted next, so at(0) below is
  // reached only when an entry exists.
  ASSERT_TRUE(init && init->data && init->data->country_list);
  ASSERT_EQ(init->data->country_list->size(), 1u);
  EXPECT_EQ(init->data->country_list->at(0).iso2, "CN");
  EXPECT_EQ(init->data->country_list->at(0).idd, 86);
}

TEST_F(WebCall, WithoutAHostTheCallFailsAtOnce) {
  // The host's node is destroyed first, so there is nothing left to run the call on. No Step
  // follows: the callback must run before Call returns, unlike the missing network case, which
  // waits for the end of the frame.
  sdk.app.GetScene().DestroyImmediate(sdk.host->GetNode());
  std::shared_ptr<ResultInfo> result;
  WebServer::Call(WebAPI::Init, HttpVerb::GET, std::nullopt, [&](std::shared_ptr<ResultInfo> r) { result = r; });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ioerror());
  EXPECT_TRUE(logs.Has(Level::Error, "QarnSDK.Web: no SDK host to run the call on."));
}

TEST(WebText, RandomNumbersAreNonNegative32BitAndLeaveTheGamesStreamAlone) {
  // The stream is seeded and read once for reference, then seeded again. If GetRandomInt or
  // GetParams drew from it, the value read at the end would differ from the first.
  engine::Random::Seed(1);
  const float first = engine::Random::Value();
  engine::Random::Seed(1);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const int n = WebServer::GetRandomInt();
    EXPECT_GE(n, 0);
    seen.insert(n);
  }
  (void)WebServer::GetParams(WebParams{{"a", "1"}});
  // Among 1000 uniform draws from the non-negative 32-bit range a repeat is very unlikely, so a
  // limit of 990 leaves ample room and still catches a generator that repeats itself.
  EXPECT_GT(seen.size(), 990u);  // a nonce, not a constant
  EXPECT_EQ(engine::Random::Value(), first);
}

TEST(WebText, ParamsAndDiagnosticText) {
  engine::Random::Seed(3);
  const std::string query = WebServer::GetParams(WebParams{{"a", "1"}, {"b", "2"}});
  EXPECT_TRUE(std::regex_match(query, std::regex(R"(a=1&b=2&rand=\d+)"))) << query;
  EXPECT_TRUE(std::regex_match(WebServer::GetParams(std::nullopt), std::regex(R"(rand=\d+)")));
  // The diagnostic text masks the password and leaves a comma and a space after the last pair too.
  EXPECT_EQ(WebServer::GetString(WebParams{{"account", "bob"}, {"password", "pw"}}), "account = bob, password = ***, ");
  WebParams params{{"a", "1"}, {"b", "2"}};
  // Set on an existing name replaces the value in place: "a" stays first and the size stays 2, so
  // the order of the query is not disturbed.
  params.Set("a", "3");
  EXPECT_EQ(params.begin()->second.value_or(""), "3");
  EXPECT_EQ(params.size(), 2u);
}

TEST(WebText, HideCredentialsAtAnyDepth) {
  // Only the values under credential names are replaced; the key order and the other fields stay
  // as they were, also inside a list in a nested object.
  EXPECT_EQ(HideCredentials(R"({"access_token":"t1","data":{"list":[{"token":"t2","name":"n"}]},"error":0})"),
            R"({"access_token":"***","data":{"list":[{"token":"***","name":"n"}]},"error":0})");
  // Not JSON: nothing of it is shown, whatever it carries.
  EXPECT_EQ(HideCredentials("plain text"), "(10 bytes that are not JSON, not shown)");
  EXPECT_EQ(HideCredentials("access_token=T0k3n&x=1"), "(22 bytes that are not JSON, not shown)");
  // The closing brace is missing, so this is not valid JSON. Only its length is shown, although a
  // credential name could be recognised in it.
  EXPECT_EQ(HideCredentials(R"({"token":"t3")"), "(13 bytes that are not JSON, not shown)");
  // The brackets balance, so this is well-formed JSON of 200000 bytes. Its depth alone causes the
  // refusal, and that has a message of its own.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(HideCredentials(deep), "(200000 bytes nested too deeply to show)");
}

}  // namespace
