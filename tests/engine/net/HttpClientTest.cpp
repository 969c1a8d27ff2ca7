#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/net/HttpAwait.h"
#include "engine/net/HttpClient.h"
#include "engine/net/ServiceWatch.h"
#include "tests/support/StepUntil.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// A loopback server on a free port, run on its own thread for the whole suite.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("q=" + req.get_param_value("q") + ";n=" + req.get_param_value("n"), "text/plain");
    });
    server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body + "|" + req.get_param_value("name") +
                          "|" + req.get_param_value("note"),
                      "text/plain");
    });
    server_.Delete("/item", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("deleted " + req.get_param_value("id"), "text/plain");
    });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("reply " + std::string(req.matches[1]), "text/plain");
    });
    // Answers after `ms` milliseconds, or at once when the suite ends.
    server_.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::milliseconds(std::stoi(req.get_param_value("ms"))),
                         [this] { return release_; });
      res.set_content("slow done", "text/plain");
    });
    // Answers only once the test lets it (or when the suite ends).
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_ || holdsLetGo_; });
      res.set_content("held", "text/plain");
    });
    // `n` bytes of text, compressed when the client accepts it; with `packed` (gzip or br),
    // compressed that way whatever the client asked, as some servers do.
    server_.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
      const std::string text(std::stoul(req.get_param_value("n")), 'a');
      const std::string packed = req.get_param_value("packed");
      if (packed.empty()) {
        res.set_content(text, "text/plain");
        return;
      }
      std::unique_ptr<httplib::detail::compressor> compressor;
      if (packed == "gzip") {
        compressor = std::make_unique<httplib::detail::gzip_compressor>();
      } else {
        compressor = std::make_unique<httplib::detail::brotli_compressor>();
      }
      std::string body;
      compressor->compress(text.data(), text.size(), true, [&](const char* data, std::size_t n) {
        body.append(data, n);
        return true;
      });
      res.set_header("Content-Encoding", packed);
      res.set_content(body, "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"), std::stoi(req.get_param_value("status")));
    });
    server_.Post("/moved", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"), std::stoi(req.get_param_value("status")));
    });
    server_.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
      ++targetHits;
      res.set_content("target", "text/plain");
    });
    server_.Post("/target", [this](const httplib::Request&, httplib::Response& res) {
      ++targetHits;
      res.set_content("target", "text/plain");
    });
    // What arrived: the method, the content type and the body.
    const auto echoRequest = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    };
    server_.Get("/request", echoRequest);
    server_.Post("/request", echoRequest);
    server_.Delete("/request", echoRequest);
    server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the loop runs is lost and the join would wait for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Lets the requests held by "/hold" be answered.
  void LetHeldGo() {
    {
      std::lock_guard lock(mutex_);
      holdsLetGo_ = true;
    }
    released_.notify_all();
  }
  std::atomic<int> targetHits{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool holdsLetGo_ = false;
};

// A port on which nothing listens: bound once to find it free, then closed.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, which getsockname() then reads back. It arrives in
  // network byte order, hence the ntohs() on return.
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// An empty component that gives routines an owner, which a test can destroy.
struct Host : Component {};

class HttpClientTest : public ::testing::Test {
 protected:
  // Made once for the suite and shared by its tests, so server state such as `targetHits` carries
  // over from one test to the next.
  static void SetUpTestSuite() { server = new LoopbackServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // Steps 16 ms frames until `done` holds, for at most a minute of wall time.
  bool StepUntil(const std::function<bool()>& done) { return sftest::StepUntil(app, done, 60000ms); }
  // Steps frames until a request sent now has completed: by then the client has handled every
  // transfer that ended before it, so a completion that was going to run again would have.
  void WaitForLaterRequest() {
    bool marker = false;
    HttpClient::Instance().Get(server->Url("/echo?q=marker"), 5, [&](const HttpRequest&) { marker = true; });
    StepUntil([&] { return marker; });
    EXPECT_TRUE(marker);
  }
  // Sends `send`'s request and steps frames until its completion has run.
  HttpResult Complete(const std::function<HttpRequestPtr(HttpRequest::Completion)>& send, int* calls = nullptr) {
    auto count = std::make_shared<int>(0);
    auto result = std::make_shared<HttpResult>();
    HttpRequestPtr request = send([count, result](const HttpRequest& r) {
      ++*count;
      *result = r.Result();
    });
    StepUntil([&] { return *count > 0; });
    WaitForLaterRequest();  // a completion must not run twice
    if (calls) *calls = *count;
    EXPECT_TRUE(request->IsDone());
    return *result;
  }

  static LoopbackServer* server;
  App app;
};

LoopbackServer* HttpClientTest::server = nullptr;

TEST_F(HttpClientTest, GetSendsItsQueryAndCompletesOnlyInsidePoll) {
  // Characters that mean something in a URL: sent as they are, `&` would begin a new parameter,
  // `#` would cut off the rest and `+` would be read as a space.
  const std::string value = "a b&c=d/é?#+";
  FormFields query;
  query.Add("q", value);
  query.Add("n", "7");
  bool completed = false;
  HttpRequestPtr request = HttpClient::Instance().Get(server->Url("/echo?" + query.Text()), 5,
                                                      [&](const HttpRequest&) { completed = true; });
  // No frame has been stepped since the request was sent, so its completion must not have run,
  // however quickly the server answered.
  EXPECT_FALSE(completed);
  EXPECT_FALSE(request->IsDone());
  StepUntil([&] { return completed; });
  ASSERT_TRUE(completed);
  const HttpResult& r = request->Result();
  EXPECT_FALSE(r.transportError);
  EXPECT_FALSE(r.httpError);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.body, "q=" + value + ";n=7");
}

TEST_F(HttpClientTest, PostSendsAFormBody) {
  FormFields form;
  form.Add("name", "Zoë & co");
  form.Add("note", "1+1=2; 100%");
  int calls = 0;
  // Complete() passes its own completion in as `done`; the lambda only has to send the request and
  // return it.
  const HttpResult r = Complete(
      [&](auto done) { return HttpClient::Instance().PostForm(server->Url("/form"), form.Text(), 5, done); }, &calls);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(r.transportError);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "application/x-www-form-urlencoded|" + form.Text() + "|Zoë & co|1+1=2; 100%");
  // The ë is two bytes in UTF-8 and becomes %C3%AB. A space becomes %20, and a real plus sign
  // becomes %2B, so the two cannot be confused by a reader that takes `+` for a space.
  EXPECT_EQ(form.Text(), "name=Zo%C3%AB%20%26%20co&note=1%2B1%3D2%3B%20100%25");
}

TEST_F(HttpClientTest, DeleteSendsItsQuery) {
  const HttpResult r =
      Complete([&](auto done) { return HttpClient::Instance().Delete(server->Url("/item?id=42"), 5, done); });
  EXPECT_FALSE(r.transportError);
  EXPECT_FALSE(r.httpError);
  EXPECT_EQ(r.body, "deleted 42");
}

TEST_F(HttpClientTest, StatusCodesOfFourHundredAndMoreAreHttpErrorsWithTheirBody) {
  struct Case {
    int status;
    bool httpError;
    std::string error;
  };
  // The limit lies at 400, so 201 is a success like 200. The error text is the status line of the
  // reply.
  const Case cases[] = {
      {200, false, ""},
      {201, false, ""},
      {400, true, "HTTP/1.1 400 Bad Request"},
      {401, true, "HTTP/1.1 401 Unauthorized"},
      {404, true, "HTTP/1.1 404 Not Found"},
      {500, true, "HTTP/1.1 500 Internal Server Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string code = std::to_string(c.status);
    const HttpResult r =
        Complete([&](auto done) { return HttpClient::Instance().Get(server->Url("/status/" + code), 5, done); });
    EXPECT_FALSE(r.transportError);
    EXPECT_EQ(r.httpError, c.httpError);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.body, "reply " + code);
  }
}

TEST_F(HttpClientTest, FailuresWithoutAReplyAreTransportErrors) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/echo";
  for (const std::string& url : {closed, std::string("ftp://127.0.0.1/file"), std::string("http://")}) {
    SCOPED_TRACE(url);
    int calls = 0;
    const HttpResult r = Complete([&](auto done) { return HttpClient::Instance().Get(url, 5, done); }, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.transportError);
    EXPECT_FALSE(r.peerNotTrusted) << "no peer answered";
    EXPECT_FALSE(r.httpError);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error, "");
    EXPECT_EQ(r.body, "");
  }
}

TEST_F(HttpClientTest, TimeoutEndsASlowRequestAsATransportError) {
  // The server holds its answer until the request has ended: only the time-out can end it.
  const HttpResult r =
      Complete([&](auto done) { return HttpClient::Instance().Get(server->Url("/hold"), 1, done); });
  // Lets the handler that is still waiting finish, so it does not hold a server thread until the
  // end of the suite.
  server->LetHeldGo();
  EXPECT_TRUE(r.transportError);
  // Compares a part of the message only, and prints the whole text when that part is missing.
  EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
  EXPECT_EQ(r.body, "");
}

TEST_F(HttpClientTest, ZeroTimeoutWaitsForASlowReply) {
  // The reply takes 1.3 seconds, longer than the one-second time-out used elsewhere, so a zero
  // taken for a very short limit would fail here.
  const HttpResult r =
      Complete([&](auto done) { return HttpClient::Instance().Get(server->Url("/slow?ms=1300"), 0, done); });
  EXPECT_FALSE(r.transportError);
  EXPECT_EQ(r.body, "slow done");
}

TEST_F(HttpClientTest, RoutineResumesOnceTheRequestIsDone) {
  Host& host = app.GetScene().CreateNode("host").AddComponent<Host>();
  HttpRequestPtr request = HttpClient::Instance().Get(server->Url("/echo?q=routine"), 5);
  std::optional<std::string> seen;
  bool doneWhenResumed = false;
  // The routine gets what it needs as parameters, not captures: parameters are kept in the
  // coroutine's frame, while captures live in the lambda object, which is gone after this
  // statement. The two references point at locals of the test that outlive the wait.
  host.StartRoutine([](HttpRequestPtr req, std::optional<std::string>& out, bool& wasDone) -> Routine {
    co_await WaitForRequest(req);
    wasDone = req->IsDone();
    out = req->Result().body;
  }(request, seen, doneWhenResumed));
  EXPECT_FALSE(seen.has_value());
  StepUntil([&] { return seen.has_value(); });
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(doneWhenResumed);
  EXPECT_EQ(*seen, "q=routine;n=");
}

// A routine that ends while waiting (stopped, or its component destroyed) takes its request
// with it; one that resumed normally leaves nothing to abort.
TEST_F(HttpClientTest, StoppedRoutineAbortsTheRequestItWaitsFor) {
  for (const bool destroyOwner : {false, true}) {
    SCOPED_TRACE(destroyOwner ? "owner destroyed" : "routine stopped");
    engine::Node& node = app.GetScene().CreateNode("host");
    Host& host = node.AddComponent<Host>();
    HttpRequestPtr request = HttpClient::Instance().Get(server->Url("/slow?ms=2000"), 5);
    bool resumed = false;
    engine::RoutineHandle routine = host.StartRoutine([](HttpRequestPtr req, bool& out) -> Routine {
      co_await WaitForRequest(req);
      out = true;
    }(request, resumed));
    app.Step(0.016f);
    // Makes sure that the request is still running. Had it already ended, the checks below would
    // say nothing about aborting.
    ASSERT_EQ(HttpClient::Instance().InFlight(), 1u);
    if (destroyOwner) {
      // The destroyed owner gets one frame before the checks, while StopRoutine() must abort the
      // request at once.
      engine::Destroy(node);
      app.Step(0.016f);
    } else {
      host.StopRoutine(routine);
    }
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result().error, "Request aborted");
    EXPECT_EQ(HttpClient::Instance().InFlight(), 0u);
    EXPECT_FALSE(resumed);
    // In the stopped case the node is still there and has to go as well, so that nothing of this
    // round is left in the scene.
    if (!destroyOwner) engine::Destroy(node);
    app.Step(0.016f);
  }
}

TEST_F(HttpClientTest, AbortedRequestIsDoneWithoutItsCompletion) {
  bool completed = false;
  HttpRequestPtr request = HttpClient::Instance().Get(server->Url("/slow?ms=2000"), 5,
                                                      [&](const HttpRequest&) { completed = true; });
  app.Step(0.016f);
  HttpClient::Instance().Abort(request);
  // Checked without stepping a frame, so the abort must take effect inside the call itself.
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Result().transportError);
  EXPECT_EQ(request->Result().error, "Request aborted");
  EXPECT_EQ(HttpClient::Instance().InFlight(), 0u);
  // Gives a completion that was wrongly kept the time to run, before checking that it did not.
  WaitForLaterRequest();
  EXPECT_FALSE(completed);
}

TEST_F(HttpClientTest, CompletionMayStartTheNextRequest) {
  std::string second;
  // The second request is sent from inside the first one's completion, so the client must accept
  // new work while it is handling finished transfers. The substr(2, 5) cuts "first" out of
  // "q=first;n=".
  HttpClient::Instance().Get(server->Url("/echo?q=first"), 5, [&](const HttpRequest& first) {
    HttpClient::Instance().Get(server->Url("/echo?q=after-" + first.Result().body.substr(2, 5)), 5,
                               [&](const HttpRequest& r) { second = r.Result().body; });
  });
  StepUntil([&] { return !second.empty(); });
  EXPECT_EQ(second, "q=after-first;n=");
}

TEST_F(HttpClientTest, RepliesPastTheSizeLimitFailAfterDecompression) {
  struct Case {
    std::size_t bodyBytes;
    std::size_t requestLimit;  // 0: the client's setting
    std::size_t clientLimit;
    bool fails;
    std::string packed = {};
  };
  // The limit itself is allowed: 4096 bytes pass a limit of 4096 and 4097 do not. The packed rows
  // decode to four times their limit of 1 MiB, although what travels is far smaller, so the
  // decoded size must be what counts.
  const Case cases[] = {
      {4096, 4096, 0, false},                 // exactly at the limit
      {4097, 4096, 0, true},                  // one byte over
      {4 << 20, 1 << 20, 0, true, "gzip"},    // compressed on the wire to a few kB, 4 MiB decoded
      {4 << 20, 1 << 20, 0, true, "br"},
      {4 << 20, 0, 1 << 20, true},            // the client-wide setting
      {4 << 20, 0, 0, false},                 // the generous default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bodyBytes) + " bytes " + c.packed + ", limit " + std::to_string(c.requestLimit) +
                 "/" + std::to_string(c.clientLimit));
    // Set again in each round, also to 0, so that no row runs under the client limit of the row
    // before.
    HttpClient::Instance().SetMaxReplyBytes(c.clientLimit);
    const HttpResult r = Complete([&](auto done) {
      HttpRequestSpec spec;
      spec.url = server->Url("/bytes?n=" + std::to_string(c.bodyBytes) + "&packed=" + c.packed);
      spec.timeoutSeconds = 5;
      spec.maxReplyBytes = c.requestLimit;
      return HttpClient::Instance().Send(spec, done);
    });
    EXPECT_EQ(r.transportError, c.fails);
    if (c.fails) {
      // No row sets both limits, so whichever is not zero is the one the message must name.
      const std::size_t limit = c.requestLimit ? c.requestLimit : c.clientLimit;
      EXPECT_EQ(r.error, "Reply larger than " + std::to_string(limit) + " bytes");
      EXPECT_EQ(r.body, "");
    } else {
      EXPECT_EQ(r.body.size(), c.bodyBytes);
    }
  }
  // Zero stands for the default, which puts the client's setting back.
  HttpClient::Instance().SetMaxReplyBytes(0);
  EXPECT_EQ(HttpClient::Instance().MaxReplyBytes(), HttpClient::kDefaultMaxReplyBytes);
}

TEST_F(HttpClientTest, CompressedRepliesAreDecodedThoughNotAskedFor) {
  for (const std::string packed : {"gzip", "br"}) {
    SCOPED_TRACE(packed);
    const HttpResult r = Complete([&](auto done) {
      return HttpClient::Instance().Get(server->Url("/bytes?n=100000&packed=" + packed), 5, done);
    });
    EXPECT_FALSE(r.transportError) << r.error;
    EXPECT_EQ(r.body, std::string(100000, 'a'));
  }
}

TEST_F(HttpClientTest, RedirectsAreNotFollowed) {
  struct Case {
    HttpMethod method;
    int status;
    std::string to;
    std::string shown;  // the address as the error text names it (empty: `to`)
  };
  const std::string local = server->Url("/target");
  const Case cases[] = {
      {HttpMethod::Get, 302, local, ""},
      {HttpMethod::Get, 301, "http://203.0.113.7/elsewhere", ""},
      {HttpMethod::Post, 303, local, ""},  // would turn the POST into a GET
      {HttpMethod::Post, 307, local, ""},
      {HttpMethod::Get, 308, local, ""},
      // A credential in the target's query, fragment or user part never reaches the text.
      {HttpMethod::Get, 302, "https://u:pw-secret@203.0.113.7/cb?access_token=tok-secret&x=1#frag-secret",
       "https://203.0.113.7/cb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " to " + c.to);
    FormFields query;
    query.Add("to", c.to);
    query.Add("status", std::to_string(c.status));
    const HttpResult r = Complete([&](auto done) {
      HttpRequestSpec spec;
      spec.method = c.method;
      spec.url = server->Url("/moved?" + query.Text());
      spec.body = "secret=1";
      spec.timeoutSeconds = 5;
      return HttpClient::Instance().Send(spec, done);
    });
    EXPECT_FALSE(r.transportError);
    EXPECT_TRUE(r.httpError);
    EXPECT_EQ(r.status, c.status);
    const std::string shown = c.shown.empty() ? c.to : c.shown;
    EXPECT_NE(r.error.find("(redirect to " + shown + " not followed)"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
  }
  EXPECT_EQ(server->targetHits.load(), 0);
}

TEST_F(HttpClientTest, ReusedHandleCarriesNoOptionOfThePreviousRequest) {
  // Each pair runs back to back: the second takes the handle the first just gave back.
  const auto run = [&](const HttpRequestSpec& spec) {
    HttpRequestPtr request = HttpClient::Instance().Send(spec);
    StepUntil([&] { return request->IsDone(); });
    EXPECT_TRUE(request->IsDone());
    return request->Result();
  };
  HttpRequestSpec get;
  get.url = server->Url("/request");
  get.timeoutSeconds = 5;
  // The specs are copied from one another and differ just in the options under test, so a wrong
  // second reply points to an option left on the handle.
  HttpRequestSpec post = get;
  post.method = HttpMethod::Post;
  post.body = "a=1";
  post.contentType = "text/x-first";
  HttpRequestSpec del = get;
  del.method = HttpMethod::Delete;
  HttpRequestSpec small = get;
  small.url = server->Url("/bytes?n=64");
  small.maxReplyBytes = 16;
  // Same address as `small`, but with the default limit: a 16-byte limit left on the handle would
  // make the 64-byte reply fail.
  HttpRequestSpec large = small;
  large.maxReplyBytes = 0;
  HttpRequestSpec shortWait = get;
  shortWait.url = server->Url("/slow?ms=1300");
  shortWait.timeoutSeconds = 1;
  // Waits for a reply that takes 1.3 seconds; a one-second time-out left from the first request
  // would end it too early.
  HttpRequestSpec noWait = shortWait;
  noWait.timeoutSeconds = 0;
  struct Case {
    const char* name;
    HttpRequestSpec first, second;
    bool firstFails;
    std::string secondBody;
  };
  const Case cases[] = {
      {"post, then get", post, get, false, "GET||"},
      {"delete, then get", del, get, false, "GET||"},
      {"post, then delete", post, del, false, "DELETE||"},
      {"get, then post", get, post, false, "POST|text/x-first|a=1"},
      {"reply limit, then the default", small, large, true, std::string(64, 'a')},
      {"time-out, then none", shortWait, noWait, true, "slow done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.first).transportError, c.firstFails);
    // Shows that the first handle was given back, also after a failure. Without an idle handle the
    // second request would not test reuse.
    EXPECT_GT(HttpClient::Instance().IdleHandles(), 0u);
    const HttpResult r = run(c.second);
    EXPECT_FALSE(r.transportError) << r.error;
    EXPECT_EQ(r.body, c.secondBody);
  }
}

TEST_F(HttpClientTest, KeepsAFewIdleHandles) {
  std::vector<HttpRequestPtr> requests;
  // The requests are sent without a frame in between, so they are under way together and need more
  // handles than the client keeps.
  for (std::size_t i = 0; i < HttpClient::kMaxIdleHandles + 2; ++i) {
    requests.push_back(HttpClient::Instance().Get(server->Url("/echo?q=" + std::to_string(i)), 5));
  }
  StepUntil([&] { return HttpClient::Instance().InFlight() == 0; });
  for (const HttpRequestPtr& request : requests) EXPECT_FALSE(request->Result().transportError);
  // Two more handles came back than may be kept, so the count must stop at the limit.
  EXPECT_EQ(HttpClient::Instance().IdleHandles(), HttpClient::kMaxIdleHandles);
}

TEST(HttpUrls, DisplayFormAddressAndCheck) {
  struct Case {
    std::string url, shown, address, problem;  // problem: empty when usable
  };
  const Case cases[] = {
      {"https://u:p@h.example:8443/a/b?t=1#f", "https://h.example:8443/a/b", "h.example:8443", ""},
      {"http://127.0.0.1:8080/api/client_log?event=x", "http://127.0.0.1:8080/api/client_log", "127.0.0.1:8080", ""},
      {"https://127.0.0.1/ums/", "https://127.0.0.1/ums/", "127.0.0.1:443", ""},
      {"http://h#only-fragment", "http://h", "h:80", ""},
      {"HTTPS://[::1]/x?y", "HTTPS://[::1]/x", "[::1]:443", ""},
      {"ftp://h.example/file", "ftp://h.example/file", "h.example", "the scheme is not http or https"},
      {"no address?token=t", "no address", "", "x"},
      {"", "", "", "it is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlForDisplay(c.url), c.shown);
    EXPECT_EQ(UrlAddress(c.url), c.address);
    if (c.problem.empty()) EXPECT_EQ(CheckHttpUrl(c.url), "");
    else if (c.problem == "x") EXPECT_NE(CheckHttpUrl(c.url), "");
    else EXPECT_EQ(CheckHttpUrl(c.url), c.problem);
  }
}

}  // namespace

namespace {

// One line per change of a service's state, none for the requests in between; another address
// is another service.
TEST(ServiceWatchTest, SaysAnOutageOnceAndItsEndOnce) {
  log::Capture logs;
  ServiceWatch watch("SDK: ", "log server", "reports kept, retrying");
  EXPECT_FALSE(watch.Answered("http://127.0.0.1:8080/a?x=1"));
  EXPECT_TRUE(watch.Failed("http://127.0.0.1:8080/a?x=1"));
  EXPECT_FALSE(watch.Failed("http://127.0.0.1:8080/a?x=2"));
  EXPECT_TRUE(watch.Down());
  EXPECT_TRUE(watch.Answered("http://127.0.0.1:8080/a"));
  EXPECT_FALSE(watch.Answered("http://127.0.0.1:8080/a"));
  EXPECT_TRUE(watch.Failed("http://127.0.0.1:8080/a"));
  EXPECT_TRUE(watch.Failed("http://127.0.0.1:9090/a"));
  EXPECT_TRUE(watch.Answered("http://127.0.0.1:9090/a"));
  EXPECT_TRUE(watch.Failed("https://127.0.0.1:9443/a", true));
  const std::vector<std::string> expected = {
      "SDK: log server 127.0.0.1:8080 not reachable; reports kept, retrying",
      "SDK: log server 127.0.0.1:8080 reachable again",
      "SDK: log server 127.0.0.1:8080 not reachable; reports kept, retrying",
      "SDK: log server 127.0.0.1:9090 not reachable; reports kept, retrying",
      "SDK: log server 127.0.0.1:9090 reachable again",
      "SDK: log server 127.0.0.1:9443 not trusted (its certificate fails verification); reports kept, retrying"};
  EXPECT_EQ(logs.Texts(), expected);
  EXPECT_EQ(logs.Count(log::Level::Warning), 4u);
}

}  // namespace
