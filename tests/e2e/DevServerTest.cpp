// The dev server as a separate process: TLS with its own authority, the plain log port,
// the event list, its settings and its command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tests/e2e/Fetch.h"
#include "tests/e2e/Process.h"
#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::json;

// The spec's timeout becomes 10 whatever the caller put there. The outer wait is longer, 20
// seconds, so a stalled request can end through the client's own timeout and bring back its error,
// not an empty result.
engine::HttpResult Fetch(engine::HttpRequestSpec spec) {
  spec.timeoutSeconds = 10;
  return sftest::Fetch(std::move(spec), std::chrono::seconds(20));
}

engine::HttpResult Get(const std::string& url, const std::string& caFile = "") {
  engine::HttpRequestSpec spec;
  spec.url = url;
  spec.caFile = caFile;
  return Fetch(spec);
}

// A file that cannot be opened gives an empty string, so a caller's search for some text in it
// fails as a plain expectation.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DevServer, ServesTheLogOverPlainHttpAndEveryServiceOverHttpsVerifiedByItsOwnAuthority) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();

  // `%26` is an escaped `&`. The list must keep the query as sent and split it before decoding, so
  // `note` stays one field, `a b&c`; decoding first would cut it into `a b` and a stray `c`.
  const auto report = Get(server.Http() + "/api/client_log?event=level_start&ts=1&note=a%20b%26c");
  EXPECT_EQ(report.status, 200);
  const auto location = Get(server.Https() + "/api/client", server.CaFile());
  ASSERT_FALSE(location.transportError) << location.error;
  EXPECT_EQ(Json::parse(location.body).value("country_code", ""), "DE");
  const auto privacy = Get(server.Https() + "/privacy.html", server.CaFile());
  EXPECT_NE(privacy.body.find("<h1>Privacy</h1>"), std::string::npos);

  const auto untrusted = Get(server.Https() + "/api/client");
  EXPECT_TRUE(untrusted.transportError) << "without the authority the peer is not trusted";
  EXPECT_EQ(Get(server.Http() + "/api/client").status, 404) << "only the log server is on plain HTTP";

  engine::HttpRequestSpec post;
  post.method = engine::HttpMethod::Post;
  post.url = server.Https() + "/collect/adjust";
  post.caFile = server.CaFile();
  post.body = "app_token=t&event_token=abc123&level=4";
  EXPECT_EQ(Fetch(post).status, 200);

  // Three events are expected: the log report, the location request and the adjust post. The
  // privacy page, the request that failed on trust and the 404 must leave none.
  const Json all = Json::parse(Get(server.Http() + "/_events").body);
  ASSERT_EQ(all["events"].size(), 3u);
  EXPECT_EQ(all["events"][0]["service"], "log");
  EXPECT_EQ(all["events"][0]["query"], "event=level_start&ts=1&note=a%20b%26c");
  EXPECT_EQ(all["events"][0]["fields"], Json::parse(R"([["event","level_start"],["ts","1"],["note","a b&c"]])"));
  EXPECT_EQ(all["events"][1]["service"], "location");
  EXPECT_EQ(all["events"][2]["service"], "adjust");
  EXPECT_EQ(all["events"][2]["params"]["event_token"], "abc123");

  const Json logs = Json::parse(Get(server.Http() + "/_events?service=log").body);
  EXPECT_EQ(logs["events"].size(), 1u);
  // `since` excludes the id it names: starting from the first of three events leaves two.
  const std::int64_t first = all["events"][0]["id"];
  const Json later = Json::parse(Get(server.Http() + "/_events?since=" + std::to_string(first)).body);
  EXPECT_EQ(later["events"].size(), 2u);

  engine::HttpRequestSpec clear;
  clear.method = engine::HttpMethod::Delete;
  clear.url = server.Http() + "/_events";
  EXPECT_EQ(Fetch(clear).status, 200);
  EXPECT_TRUE(Json::parse(Get(server.Http() + "/_events").body)["events"].empty());
  EXPECT_EQ(server.Stop(), 0);
}

// More events than a page: each page says where the next starts, and following it gives every
// event once, in order; a limit that is not a whole number from 1 to 10000 is a 400.
TEST(DevServer, EventListPagesGiveEveryEventOnce) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  // Five more than the default page of 1000, so the default needs a second page of 5, and a limit
  // of 400 gives 400 + 400 + 205.
  constexpr int kReports = 1005;
  engine::HttpClient& http = engine::HttpClient::Instance();
  for (int sent = 0; sent < kReports;) {
    // Up to 50 requests are under way together, in 20 full batches and a last one of 5. They may
    // arrive in another order than sent, so the checks below take order from `id` and use `seq`
    // just for counting.
    std::vector<engine::HttpRequestPtr> batch;
    for (int i = 0; i < 50 && sent < kReports; ++i, ++sent) {
      engine::HttpRequestSpec spec;
      spec.url = server.Http() + "/api/client_log?event=e&seq=" + std::to_string(sent);
      spec.timeoutSeconds = 10;
      batch.push_back(http.Send(std::move(spec)));
    }
    for (const auto& request : batch) {
      while (!request->IsDone()) {
        http.WaitForActivity(std::chrono::milliseconds(50));
        http.Poll();
      }
      ASSERT_EQ(request->Result().status, 200) << request->Result().error;
    }
  }
  struct Paging {
    std::string limit;  // "" for the default
    std::vector<std::size_t> pages;
  };
  for (const Paging& c : {Paging{"", {1000, 5}}, Paging{"400", {400, 400, 205}}, Paging{"10000", {1005}}}) {
    SCOPED_TRACE("limit " + c.limit);
    std::vector<std::size_t> pages;
    std::map<std::string, int> seen;
    std::int64_t since = 0, last = 0;
    // The bound of 10 pages, well above the three of the longest case, ends the loop if the server
    // kept naming a next page.
    for (bool more = true; more && pages.size() < 10;) {
      const auto reply = Get(server.Http() + "/_events?service=log&since=" + std::to_string(since) +
                             (c.limit.empty() ? "" : "&limit=" + c.limit));
      ASSERT_EQ(reply.status, 200) << reply.body;
      const Json page = Json::parse(reply.body);
      pages.push_back(page["events"].size());
      for (const Json& e : page["events"]) {
        // `last` is not reset between pages, so ids must go on rising across a page break too.
        EXPECT_GT(e["id"].get<std::int64_t>(), last) << "in order";
        last = e["id"];
        ++seen[e["params"]["seq"].get<std::string>()];
      }
      more = page.contains("next_since");
      if (more) {
        // The next start is the last id already given; as `since` excludes it, the pages neither
        // overlap nor leave a gap.
        EXPECT_EQ(page["next_since"], page["events"].back()["id"]);
        since = page["next_since"];
      }
    }
    // Comparing page sizes also catches a needless empty page at the end: with limit 10000 a stray
    // `next_since` would give {1005, 0}.
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kReports));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& s) { return s.second == 1; }));
  }
  // A bad page size or start is refused, not read as the default (which would list from the start).
  const std::string since = "since: a whole number from 0 to 9223372036854775807";
  const std::string limit = "limit: a whole number from 1 to 10000";
  // These values lie outside the range (0 and 10001 just so), are no whole number, are empty, have
  // trailing text (`12x`) or do not fit in 64 bits.
  const std::pair<std::string, std::string> bad[] = {
      {"limit=0", limit}, {"limit=-1", limit}, {"limit=10001", limit}, {"limit=abc", limit}, {"limit=1.5", limit},
      {"limit=", limit}, {"limit=99999999999999999999", limit}, {"since=abc", since}, {"since=-1", since},
      {"since=", since}, {"since=12x", since}, {"since=99999999999999999999", since},
  };
  for (const auto& [query, error] : bad) {
    SCOPED_TRACE(query);
    const auto reply = Get(server.Http() + "/_events?" + query);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(Json::parse(reply.body, nullptr, false).value("error", ""), error) << reply.body;
  }
  EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServer, CertificateIsMadeAtFirstStartAndKeptWithAPrivateKey) {
  sftest::TempDir dir;
  std::string ca;
  {
    // The inner block ends the first server before the second opens the same directory: the
    // destructor stops it and waits.
    sftest::DevServer first(dir / "data");
    ASSERT_TRUE(first.Ready()) << first.ErrorText();
    ca = ReadFile(first.CaFile());
    EXPECT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);
  }
  struct stat info {};
  ASSERT_EQ(::stat((dir / "data" / "server-key.pem").c_str(), &info), 0);
  // The mask drops the file type bits from `st_mode`; 0600 leaves reading and writing to the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  sftest::DevServer second(dir / "data");
  ASSERT_TRUE(second.Ready()) << second.ErrorText();
  EXPECT_EQ(ReadFile(second.CaFile()), ca);
  EXPECT_FALSE(Get(second.Https() + "/api/client", second.CaFile()).transportError);
}

TEST(DevServer, LocationComesFromItsSettingsFileAndKeptEventsSurviveARestart) {
  sftest::TempDir dir;
  dir.Write("data/settings.json", R"({"location":{"city":"Hamburg"}})");
  {
    sftest::DevServer server(dir / "data");
    ASSERT_TRUE(server.Ready()) << server.ErrorText();
    const Json location = Json::parse(Get(server.Https() + "/api/client", server.CaFile()).body);
    EXPECT_EQ(location.value("city", ""), "Hamburg");
    EXPECT_EQ(location.value("country", ""), "Germany") << "defaults fill what the file leaves out";
  }
  // The file written above named just the city, so finding `country_code` in it means the server
  // wrote the filled-in settings back.
  EXPECT_NE(ReadFile(dir / "data" / "settings.json").find("\"country_code\""), std::string::npos);
  sftest::DevServer again(dir / "data");
  ASSERT_TRUE(again.Ready());
  // The one event is the location request made to the first server, read here from a new process
  // on the same directory.
  EXPECT_EQ(Json::parse(Get(again.Http() + "/_events").body)["events"].size(), 1u);
}

struct ArgsCase {
  std::vector<std::string> args;
};

class DevServerArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(DevServerArgs, BadCommandLineExitsWithUsage) {
  sftest::TempDir dir;
  std::vector<std::string> argv{SF_DEVSERVER_EXE, "--data", (dir / "data").string()};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  // A server that accepted the bad arguments would run on until RunToEnd kills it and returns -1,
  // not 2. Both output streams go into `out.txt`, so the usage text is found on either.
  EXPECT_EQ(sftest::RunToEnd(argv, dir / "out.txt"), 2);
  EXPECT_NE(ReadFile(dir / "out.txt").find("usage: stepfight-devserver"), std::string::npos);
}

// A port that is no number, one above 65535, an unknown option, and an option with its value
// missing.
INSTANTIATE_TEST_SUITE_P(Args, DevServerArgs,
                         testing::Values(ArgsCase{{"--port", "x"}}, ArgsCase{{"--port", "70000"}},
                                         ArgsCase{{"--bogus", "1"}}, ArgsCase{{"--http-port"}}));

}  // namespace
