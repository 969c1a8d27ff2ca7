// The dashboard end to end: a simulated population reports through the real SDK to the dev
// server, /api/stats adds it up, and headless Chromium draws the page whose figures must be the
// same; the page's screenshot is kept as screenshots/dashboard.png.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "engine/net/HttpClient.h"
#include "tests/e2e/Fetch.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/RawHttp.h"
#include "tests/support/TempDir.h"

namespace dashboardtest {

using Json = nlohmann::json;

// The suite starts one dev server, plants three malformed reports and three damaged rows in its
// store, and runs the simulator against it once; the tests then query what was kept. The helpers
// bring the simulator's output lines, the reply of /api/stats and the page drawn by Chromium into
// the same map of rows and text figures, so two sources can be compared with a plain equality.
// Suite setup only records what happened and asserts nothing, so each test has to check that the
// server is ready before it uses the shared state.
engine::HttpResult Get(const std::string& url, const std::string& caFile) {
  engine::HttpRequestSpec spec;
  spec.url = url;
  spec.caFile = caFile;
  spec.timeoutSeconds = 20;
  spec.maxReplyBytes = 64u << 20;
  // The outer wait is longer than the request's own 20 seconds, so a slow server shows up as the
  // request's timeout first.
  return sftest::Fetch(std::move(spec), std::chrono::seconds(30));
}

// A file that cannot be opened reads as an empty string, the same as a program that printed
// nothing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The base64 SHA-256 of a certificate's public key: what Chromium is told to trust for this
// one server (its own authority is not in the browser's store).
std::string SpkiHash(const std::filesystem::path& pem) {
  FILE* file = std::fopen(pem.c_str(), "r");
  if (file == nullptr) return "";
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (cert == nullptr) return "";
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself, hence OPENSSL_free below. The encoding
  // covers the algorithm as well as the key bits, which is the form the browser hashes for its
  // list.
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
  // Freed only after the encoding, because the key structure just read belongs to the certificate.
  X509_free(cert);
  if (length <= 0) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  // The 32 bytes of a SHA-256 become 44 base64 characters and a closing zero, which fits in 64.
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, static_cast<int>(digestLength));
  return reinterpret_cast<char*>(text);
}

// Looks in two fixed directories and not along PATH. An empty result means no browser, which the
// caller must check before Browse.
std::string Chromium() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::filesystem::path path = std::filesystem::path(dir) / "chromium";
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  return "";
}

// Headless Chromium on `url` with a fresh profile, trusting only the key `spki`; `mode` is
// --dump-dom or --screenshot=FILE. Its standard output is returned; -1 status on failure.
std::pair<int, std::string> Browse(const std::filesystem::path& work, const std::string& url, const std::string& spki,
                                   const std::string& mode) {
  // The number keeps the profile and output files of each launch apart. The browser test reads
  // browser-1.err by name, so it relies on its own first launch being the first in the process.
  static int call = 0;
  const std::filesystem::path profile = work / ("profile-" + std::to_string(++call));
  std::filesystem::create_directories(profile);
  // The virtual time budget gives the page up to 15 seconds of its own clock to fetch and draw
  // before the dump or picture is taken; the 90 seconds below limit the real time.
  std::vector<std::string> argv{Chromium(), "--headless", "--disable-gpu", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--user-data-dir=" + profile.string(), "--ignore-certificate-errors-spki-list=" + spki,
                                "--virtual-time-budget=15000", "--window-size=1280,1500", mode, url};
  // Chromium will not start as root with its sandbox on. The flag goes in right after the
  // program's path.
  if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  const std::filesystem::path out = work / ("browser-" + std::to_string(call) + ".out");
  // Errors go to a file of their own, so the browser's messages do not mix with the page dumped on
  // standard output.
  const int code = sftest::RunToEnd(argv, out, work / ("browser-" + std::to_string(call) + ".err"), std::chrono::seconds(90));
  return {code, ReadFile(out)};
}

// The JSON lines of a program's output.
std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '{') continue;
    // Parsing without exceptions turns a cut-off line into a discarded value, which is not an
    // object and so is skipped like any other text.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object()) lines.push_back(std::move(j));
  }
  return lines;
}

// A funnel row's figures by name, as the page, the server and the simulator give them.
using Figures = std::map<std::string, std::string>;
using Rows = std::map<std::pair<int, int>, Figures>;

Rows RenderedFunnel(const std::string& dom, int side) {
  Rows rows;
  const std::string table = "id=\"funnel-" + std::to_string(side) + "\"";
  const std::size_t at = dom.find(table);
  if (at == std::string::npos) return rows;
  // Cut down to this one table, so that the rows of the other side of a comparison cannot be
  // matched.
  const std::string part = dom.substr(at, dom.find("</table>", at) - at);
  // The lazy group ends each match at its own row's closing tag. The dot does not match a line
  // break, so a row must stand on one line of the DOM.
  const std::regex row(R"re(<tr data-game-type="(\d+)" data-level="(\d+)">(.*?)</tr>)re");
  // The figure is taken from the data-value attribute, not from the text the cell displays, so
  // display formatting plays no part.
  const std::regex cell(R"re(data-key="(\w+)" data-value="([^"]*)")re");
  for (auto r = std::sregex_iterator(part.begin(), part.end(), row); r != std::sregex_iterator(); ++r) {
    Figures& figures = rows[{std::stoi((*r)[1]), std::stoi((*r)[2])}];
    // A named copy, because the iterator below keeps pointing into the string it walks; a
    // temporary would be gone after the loop's first clause.
    const std::string cells = (*r)[3];
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
      figures[(*c)[1]] = (*c)[2];
    }
  }
  return rows;
}

// A number as the page's script writes it (String(x): the shortest text that reads back).
std::string Text(const Json& value) {
  // A whole number held as a double takes the path below and still comes out without a fraction:
  // 1.0 gives "1" and 0.5 gives "0.5", as in JavaScript. The value must be a number; get throws on
  // null or a string.
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value.get<double>()).ptr;
  return std::string(text, end);
}

// The funnel's figures from /api/stats, written as the page writes them.
Rows StatsFunnel(const Json& stats, const std::vector<std::string>& keys) {
  Rows rows;
  for (const Json& r : stats["funnel"]) {
    Figures& figures = rows[{r["game_type"].get<int>(), r["level"].get<int>()}];
    // Each key must be present, since operator[] on a const Json has no fallback. The caller picks
    // the keys because the page is checked for the two revive figures and the simulator's funnel
    // is not.
    for (const std::string& key : keys) figures[key] = Text(r[key]);
  }
  return rows;
}

class Dashboard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new sftest::TempDir();
    server_ = new sftest::DevServer(*work_ / "data");
    // Leaving here keeps population_ null. Summary and the first test dereference it, so they may
    // run only after the Ready check.
    if (!server_->Ready()) return;
    // Rows a client or a damaged store could leave: each is counted as rejected.
    for (const char* bad : {"event=run_end&ts=1&result=won&level=two&game_type=0&seconds=1&steps=1&best_combo=1"
                            "&gold_spent=0&device_id=broken-1",
                            "event=revive&ts=1&choice=maybe&level=1&game_type=0&gold=0&device_id=broken-1",
                            "event=run_end&ts=1&result=won&level=1"}) {
      // Plain HTTP, so no authority file is needed. The replies are ignored; the rejected total in
      // the first test tells whether all of these were counted.
      Get(server_->Http() + "/api/client_log?" + bad, "");
    }
    sqlite3* db = nullptr;
    if (sqlite3_open((*work_ / "data" / "devserver.db").c_str(), &db) == SQLITE_OK) {
      // The running server has the same database open, so the insert waits up to five seconds for
      // a lock instead of failing at once.
      sqlite3_busy_timeout(db, 5000);
      // The fields are, in turn, JSON cut off inside a string, an object whose value is a number,
      // and an array mixing a number with a pair that lacks its second half.
      sqlite3_exec(db,
                   "INSERT INTO events(service, method, path, query, fields, body, content_type, received_ms)"
                   " VALUES ('log', 'GET', '/api/client_log', 'event=run_end', '[[\"event\",\"run_', '', '', 1),"
                   " ('log', 'GET', '/api/client_log', '', '{\"event\":1}', '', '', 1),"
                   " ('log', 'GET', '/api/client_log', '', '[1, [\"event\"]]', '', '', 1)",
                   nullptr, nullptr, nullptr);
    }
    // Called even when opening failed, since SQLite usually hands out a handle then too; closing
    // null does nothing.
    sqlite3_close(db);
    const std::filesystem::path log = *work_ / "population.log";
    // The exit status is only stored here; the first test asserts it and prints the whole log if
    // it is not zero.
    populationStatus_ = sftest::RunToEnd({SF_PROGRAM_EXE, "sim", "--population", std::to_string(kPlayers),
                                          "--sessions", std::to_string(kSessions), "--runs", "3", "--jobs", "3",
                                          "--reaction-mean", "0.6", "--reaction-sd", "0.2", "--devserver",
                                          server_->Https(), "--ca-file", server_->CaFile()},
                                         log, std::chrono::seconds(600));
    population_ = new std::vector<Json>(JsonLines(ReadFile(log)));
    populationLog_ = new std::string(ReadFile(log));
  }
  static void TearDownTestSuite() {
    delete population_;
    delete populationLog_;
    // The server goes before the directory, which holds its data.
    delete server_;
    delete work_;
  }
  static Json Stats(const std::string& query = "") {
    const auto reply = Get(server_->Https() + "/api/stats" + query, server_->CaFile());
    Json j = Json::parse(reply.body, nullptr, false);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the caller goes on with whatever was parsed.
    if (reply.status != 200 || !j.is_object()) ADD_FAILURE() << query << ": " << reply.status << " " << reply.body;
    return j;
  }
  static Json Summary() {
    for (const Json& j : *population_) {
      if (j.value("event", "") == "population") return j;
    }
    // A null value when the simulator printed no summary line, for instance because it stopped
    // early.
    return Json();
  }

  static constexpr int kPlayers = 6;
  static constexpr int kSessions = 2;
  static inline sftest::TempDir* work_ = nullptr;
  static inline sftest::DevServer* server_ = nullptr;
  // Stays -1 if setup stops before the simulator, so a run that never happened cannot pass for a
  // clean exit.
  static inline int populationStatus_ = -1;
  static inline std::vector<Json>* population_ = nullptr;
  static inline std::string* populationLog_ = nullptr;
};

TEST_F(Dashboard, ThePopulationsReportsArriveOnceEachAndAddUpToTheStats) {
  ASSERT_TRUE(server_->Ready()) << server_->ErrorText();
  ASSERT_EQ(populationStatus_, 0) << *populationLog_;
  const Json summary = Summary();
  ASSERT_TRUE(summary.is_object()) << *populationLog_;
  EXPECT_EQ(summary["players"], kPlayers);
  EXPECT_EQ(summary["sessions"], kPlayers * kSessions);
  EXPECT_EQ(summary["failed_sessions"], 0);
  // The settings as given, not as the nearest float to them.
  EXPECT_EQ(summary["reaction_mean"].dump() + " " + summary["reaction_sd"].dump(), "0.6 0.2");
  EXPECT_EQ(summary["delivered"]["all_once"], true) << summary.dump();
  const int runs = summary["runs"].get<int>();
  // 6 players, 2 sessions each and 3 runs a session make 36.
  EXPECT_EQ(runs, kPlayers * kSessions * 3);
  const std::string prefix = summary["device_prefix"];

  // The reports as kept, counted here independently of the server's SQL.
  const auto list = Get(server_->Http() + "/_events?service=log&limit=10000", "");
  ASSERT_EQ(list.status, 200);
  // A further page would make the counts below too small, so the test stops here if there is one.
  ASSERT_FALSE(Json::parse(list.body).contains("next_since")) << "every report on one page";
  const Json events = Json::parse(list.body)["events"];
  std::map<std::string, int> count;
  std::set<std::string> devices;
  std::map<std::pair<int, int>, std::map<std::string, std::set<std::string>>> players;
  std::map<std::pair<int, int>, int> runsAt;
  for (const Json& e : events) {
    const Json& p = e["params"];
    const std::string device = p.value("device_id", "");
    // Finding the prefix at position 0 means the id starts with it; this leaves out the planted
    // reports.
    if (device.rfind(prefix, 0) != 0) continue;
    devices.insert(device);
    const std::string event = p.value("event", "");
    ++count[event];
    if (event != "run_end") continue;
    const std::pair<int, int> key{std::stoi(p["game_type"].get<std::string>()), std::stoi(p["level"].get<std::string>())};
    ++runsAt[key];
    // A run that ended had also started, so each run_end counts for "started" too. The sets hold a
    // player once while runsAt counts every run: two failures and a win by one player on a level
    // give 3 runs, but 1 started, 1 failed and 1 won.
    players[key]["started"].insert(device);
    players[key][p["result"].get<std::string>()].insert(device);
  }
  EXPECT_EQ(static_cast<int>(devices.size()), kPlayers) << "each player its own device id";
  EXPECT_EQ(count["session_start"], kPlayers * kSessions);
  EXPECT_EQ(count["run_end"], runs) << "every run's end once";
  EXPECT_EQ(count["level_start"], runs) << "every run's start once";

  const Json stats = Stats();
  EXPECT_EQ(stats["players"], kPlayers);
  EXPECT_EQ(stats["sessions"], kPlayers * kSessions);
  EXPECT_EQ(stats["runs"], runs);
  EXPECT_EQ(stats["rejected"], 6) << "three malformed reports and three damaged rows";
  EXPECT_EQ(stats["reports"], events.size());
  // With equal sizes, the loop over the server's rows also proves that no level is missing from
  // them.
  ASSERT_EQ(stats["funnel"].size(), runsAt.size());
  for (const Json& row : stats["funnel"]) {
    const std::pair<int, int> key{row["game_type"], row["level"]};
    // A level not seen in the events gives empty sets here, so any figure above zero in its row
    // fails.
    auto& seen = players[key];
    EXPECT_EQ(row["runs"], runsAt[key]) << key.second;
    EXPECT_EQ(row["started"], seen["started"].size()) << key.second;
    EXPECT_EQ(row["won"], seen["won"].size()) << key.second;
    EXPECT_EQ(row["failed"], seen["failed"].size()) << key.second;
    EXPECT_EQ(row["abandoned"], seen["abandoned"].size()) << key.second;
  }

  // The simulator's own funnel, from its run lines, is the one the server worked out.
  const std::vector<std::string> keys{"started", "won", "failed", "abandoned", "runs", "win_rate", "drop_off"};
  Rows predicted;
  for (const Json& j : *population_) {
    if (j.value("event", "") != "funnel") continue;
    Figures& f = predicted[{j["game_type"].get<int>(), j["level"].get<int>()}];
    for (const std::string& key : keys) f[key] = Text(j[key]);
  }
  // Whole maps are compared, so a row that only one side has fails as well as a differing figure.
  EXPECT_EQ(predicted, StatsFunnel(stats, keys));
}

struct FilterCase {
  std::string query;
  bool empty;  // no run falls under it
};

TEST_F(Dashboard, FiltersAndComparisonsNarrowTheReports) {
  ASSERT_TRUE(server_->Ready()) << server_->ErrorText();
  const Json all = Stats();
  // The id of a single player out of the six; the count of 1 below confirms it.
  const std::string device = Summary().value("device_prefix", "") + "1";
  const FilterCase cases[] = {
      {"?from=0", false},
      {"?to=1", true},
      {"?from=99999999999999", true},
      {"?app_id=none-such", true},
      {"?device=" + device, false},
      {"?device=none-such", true},
  };
  for (const FilterCase& c : cases) {
    const Json s = Stats(c.query);
    EXPECT_EQ(s["runs"] == 0, c.empty) << c.query;
    // Narrowing to one device changes the funnel, so only the open time range is held to the full
    // one.
    if (!c.empty && c.query.find("device") == std::string::npos) EXPECT_EQ(s["funnel"], all["funnel"]) << c.query;
  }
  EXPECT_EQ(Stats("?device=" + device)["players"], 1);
  // "0.." is a range with no upper end and so covers every run, while the second side matches
  // none.
  const Json compare = Stats("?compare=0..,none-such");
  ASSERT_EQ(compare["compare"].size(), 2u);
  EXPECT_EQ(compare["compare"][0]["funnel"], all["funnel"]);
  EXPECT_EQ(compare["compare"][0]["label"], "0..");
  EXPECT_EQ(compare["compare"][1]["runs"], 0);
}

TEST_F(Dashboard, BadParametersAreRefusedWithAMessage) {
  ASSERT_TRUE(server_->Ready()) << server_->ErrorText();
  // In order: not a number, negative, a range that runs backwards, one side, three sides, an empty
  // side, a backwards range inside a comparison, a name the stats do not take, and a name given
  // twice.
  for (const char* query : {"?from=yesterday", "?to=-5", "?from=10&to=5", "?compare=a", "?compare=a,b,c",
                            "?compare=,b", "?compare=9..1,b", "?level=3", "?from=1&from=2"}) {
    const auto reply = Get(server_->Https() + "/api/stats" + query, server_->CaFile());
    EXPECT_EQ(reply.status, 400) << query;
    const Json body = Json::parse(reply.body, nullptr, false);
    // The object check comes first because value() throws on anything else.
    EXPECT_TRUE(body.is_object() && !body.value("error", "").empty()) << query << ": " << reply.body;
  }
  // Only under the server's own name: a page whose name was made to point here gets nothing.
  const sftest::Listener tls{sftest::PortOf(server_->Https()), true, server_->CaFile()};
  for (const char* path : {"/dashboard", "/api/stats", "/dashboard/chart.js"}) {
    // Both hosts carry the right port, so only the name differs. The request under the server's
    // own name must succeed, which shows that the refusal is due to the host and not to the path.
    for (const std::string& host : {std::string("attacker.example:") + std::to_string(tls.port), tls.Host()}) {
      sftest::RawConnection connection(tls);
      ASSERT_TRUE(connection.Connected());
      // The request is written by hand because the Host header has to differ from the address
      // connected to.
      connection.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
      const std::string reply = connection.Read();
      const bool ours = host == tls.Host();
      EXPECT_EQ(reply.rfind(ours ? "HTTP/1.1 200" : "HTTP/1.1 421", 0), 0u) << path << " as " << host << ": "
                                                                           << reply.substr(0, 80);
    }
  }
}

TEST_F(Dashboard, TheBrowserDrawsTheSameNumbersAsTheStats) {
  ASSERT_TRUE(server_->Ready()) << server_->ErrorText();
  if (Chromium().empty()) {
    // On CI a missing browser is a failure, so the check cannot drop out unnoticed; elsewhere the
    // test is skipped.
    if (std::getenv("CI") != nullptr) FAIL() << "chromium is not installed (scripts/deps --test)";
    GTEST_SKIP() << "chromium is not installed (scripts/deps --test)";
  }
  const std::string spki = SpkiHash(*work_ / "data" / "server.pem");
  ASSERT_FALSE(spki.empty());
  const Json stats = Stats();
  const auto [code, dom] = Browse(work_->Path(), server_->Https() + "/dashboard", spki, "--dump-dom");
  ASSERT_EQ(code, 0) << ReadFile(*work_ / "browser-1.err");
  // The dump is taken when the time budget ends, whether or not the script is done, so this mark
  // is required before any figure is read.
  ASSERT_NE(dom.find("data-ready=\"1\""), std::string::npos) << dom;
  EXPECT_NE(dom.find("<p id=\"error\"></p>"), std::string::npos) << "the page reported an error";
  const std::vector<std::string> keys{"started",      "won",          "failed",   "abandoned", "runs",
                                      "revived_gold", "revived_free", "win_rate", "drop_off"};
  const Rows rendered = RenderedFunnel(dom, 0);
  // Two empty maps would be equal, so the comparison below proves something only if rows were
  // found.
  EXPECT_FALSE(rendered.empty());
  EXPECT_EQ(rendered, StatsFunnel(stats, keys));
  for (const char* key : {"reports", "rejected", "players", "sessions", "runs"}) {
    const std::regex figure("id=\"stat-" + std::string(key) + "-0\" data-key=\"" + key + "\">(\\d+)<");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dom, m, figure)) << key;
    EXPECT_EQ(m[1], Text(stats[key])) << key;
  }
  // Chart.js came from the system's package and drew every chart.
  std::size_t canvases = 0;
  // Counts opening tags, each search starting one character after the last hit.
  for (std::size_t at = dom.find("<canvas"); at != std::string::npos; at = dom.find("<canvas", at + 1)) ++canvases;
  EXPECT_EQ(canvases, 5u) << dom;

  // Two sides, as a designer compares two builds.
  const auto compared = Browse(work_->Path(), server_->Https() + "/dashboard?compare=0..,none-such", spki, "--dump-dom");
  ASSERT_EQ(compared.first, 0);
  EXPECT_EQ(RenderedFunnel(compared.second, 0), StatsFunnel(stats, keys));
  // The second side has no runs to compare, so it is enough that its table was drawn.
  EXPECT_NE(compared.second.find("id=\"funnel-1\""), std::string::npos);

  std::filesystem::create_directories("screenshots");
  // An absolute path does not depend on the directory the browser works in.
  const std::filesystem::path shot = std::filesystem::absolute("screenshots/dashboard.png");
  // Removes the picture of an earlier run, which could otherwise satisfy the size check below.
  std::filesystem::remove(shot);
  const auto screenshot = Browse(work_->Path(), server_->Https() + "/dashboard", spki, "--screenshot=" + shot.string());
  EXPECT_EQ(screenshot.first, 0);
  // A missing file counts as 0 bytes and fails the check, where file_size alone would throw.
  EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0u, 10000u);
}

}  // namespace dashboardtest
