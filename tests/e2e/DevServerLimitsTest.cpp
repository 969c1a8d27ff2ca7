// The dev server against hostile and broken clients, byte for byte: what each request is
// answered, that slow clients never stop it answering others, and what it refuses at start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/RawHttp.h"
#include "tests/support/TempDir.h"

// Named, so that a unity batch with the other tests of this folder keeps the helpers apart.
namespace devserver_limits {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The listeners of a running server.
struct Ports {
  sftest::Listener http, https;
};

Ports PortsOf(const sftest::DevServer& server) {
  return {{sftest::PortOf(server.Http()), false, ""}, {sftest::PortOf(server.Https()), true, server.CaFile()}};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Chunked(const std::vector<std::string>& chunks) {
  std::string out;
  char size[32];
  for (const std::string& c : chunks) {
    std::snprintf(size, sizeof size, "%zx\r\n", c.size());
    out += size + c + "\r\n";
  }
  return out + "0\r\n\r\n";
}

std::string Post(const std::string& path, const std::string& body, const std::string& type = "text/plain") {
  return "POST " + path + " HTTP/1.1\r\nHost: {host}\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& path, const std::string& headers = "Host: {host}\r\n") {
  return "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n";
}

// {"name":"deep","params":[[...]]} with `depth` levels in all.
std::string Nested(int depth) {
  return R"({"name":"deep","params":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

struct Hostile {
  const char* name;
  bool tls;
  // "{host}" stands for the listener's Host value, "{port}" for its port and "{other}" for
  // the other listener's port.
  std::string request;
  int status;
  const char* says = "";  // a text of the answer's body
};

std::vector<Hostile> HostileRequests() {
  const std::string mib(1 << 20, 'x');
  std::string headers;
  for (int i = 0; i < 101; ++i) headers += "X-N" + std::to_string(i) + ": 1\r\n";
  return {
      // Bodies: the limit is per route, 1 MiB here; a longer one is refused before it is read.
      {"BodyOverTheLimit", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nContent-Type: text/plain\r\n"
       "Content-Length: 104857600\r\n\r\n" + std::string(65536, 'x'),
       413, "body over 1048576 bytes"},
      {"BodyAtTheLimit", true, Post("/collect/adjust", "a=" + mib.substr(2)), 200},
      {"ChunkedBodyOverTheLimit", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n\r\n" +
           Chunked(std::vector<std::string>(17, std::string(65536, 'x'))),
       413},
      {"ChunkedBodyWithinTheLimit", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n\r\n" +
           Chunked({"app_token=t&", "event_token=e"}),
       200},
      {"PostWithoutLength", true, "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\n\r\na=1", 411},
      {"LengthAndChunked", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\na=1",
       400},
      {"UnknownTransferCoding", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"NegativeLength", true, "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nContent-Length: -5\r\n\r\n", 400},
      {"TwoLengths", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\na=1", 400},
      {"UnknownExpectation", true,
       "POST /collect/adjust HTTP/1.1\r\nHost: {host}\r\nExpect: 200-ok\r\nContent-Length: 3\r\n\r\na=1", 417},
      // Headers: size and count.
      {"HeadersOverTheSizeLimit", false, Get("/_events", "Host: {host}\r\nX-Big: " + std::string(20000, 'x') + "\r\n"),
       431},
      {"MoreHeadersThanTheLimit", false, Get("/_events", "Host: {host}\r\n" + headers), 431},
      {"RequestLineAlone", false, "GARBAGE\r\n\r\n", 400},
      // Host: only the address the server was started on, with the listener's port.
      {"NoHost", false, Get("/_events", ""), 400},
      {"TwoHosts", false, Get("/_events", "Host: {host}\r\nHost: {host}\r\n"), 400},
      {"ForeignHost", false, Get("/_events", "Host: evil.example\r\n"), 421},
      {"RebindingNameWithThePort", false, Get("/_events", "Host: evil.example:{port}\r\n"), 421},
      {"HostOfTheOtherListener", false, Get("/_events", "Host: 127.0.0.1:{other}\r\n"), 421},
      {"LocalhostWithThePort", false, Get("/_events", "Host: LocalHost:{port}\r\n"), 200},
      {"CodesPageWithAForeignHost", true, Get("/_codes", "Host: evil.example:{port}\r\n"), 421},
      {"CodesPageWithItsHost", true, Get("/_codes"), 200, "\"codes\""},
      {"AccountCallWithAForeignHost", true, Get("/ums/api/checkAccountUnique?account=a%40b.example",
                                                "Host: evil.example\r\n"),
       421},
      // JSON bodies: nested deeper than the limit (64) is refused before anything is built.
      {"JsonNestedTwoHundredThousandDeep", true,
       Post("/collect/firebase", std::string(200000, '[') + std::string(200000, ']'), "application/json"), 400,
       "nested deeper than 64"},
      {"JsonAtTheDepthLimit", true, Post("/collect/firebase", Nested(64), "application/json"), 200},
      {"JsonOneDeeperThanTheLimit", true, Post("/collect/firebase", Nested(65), "application/json"), 400},
      {"JsonNotAnObject", true, Post("/collect/firebase", "[1]", "application/json"), 400},
      {"JsonBroken", true, Post("/collect/firebase", R"({"name":)", "application/json"), 400},
  };
}

class DevServerHostile : public testing::TestWithParam<Hostile> {};

TEST_P(DevServerHostile, IsAnsweredWithItsStatusAndTheServerGoesOn) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  const Hostile& h = GetParam();
  const sftest::Listener& to = h.tls ? ports.https : ports.http;
  const sftest::Listener& other = h.tls ? ports.http : ports.https;
  std::string request = Replace(h.request, "{host}", to.Host());
  request = Replace(request, "{port}", std::to_string(to.port));
  request = Replace(request, "{other}", std::to_string(other.port));

  const std::string answer = sftest::Exchange(to, request);
  EXPECT_EQ(sftest::StatusOf(answer), h.status) << answer.substr(0, 400);
  EXPECT_THAT(sftest::BodyOf(answer), testing::HasSubstr(h.says));
  // Still there, and still answering.
  EXPECT_EQ(sftest::StatusOf(sftest::Exchange(ports.http, Replace(Get("/_events"), "{host}", ports.http.Host()))),
            200);
  EXPECT_EQ(server.Stop(), 0) << server.ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Requests, DevServerHostile, testing::ValuesIn(HostileRequests()),
                         [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

TEST(DevServerLimits, AClientWaitingForContinueGetsItThenItsAnswer) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  sftest::RawConnection c(ports.https);
  ASSERT_TRUE(c.Send("POST /collect/adjust HTTP/1.1\r\nHost: " + ports.https.Host() +
                     "\r\nExpect: 100-continue\r\nContent-Length: 9\r\n\r\n"));
  const std::string interim = c.Read(10s, "\r\n\r\n");
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(c.Send("app_tok=t"));
  const std::string answer = c.Read();
  EXPECT_EQ(sftest::StatusOf(answer), 200) << answer;
  EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << "the interim answer is sent once";
}

// A normal request is answered while 100 slow connections are open: 50 send a header line
// every 2 seconds, 25 connect to the TLS port and say nothing, 25 send half a TLS greeting.
TEST(DevServerLimits, SlowClientsDoNotStopItAnsweringOthers) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  std::vector<std::unique_ptr<sftest::RawConnection>> trickling, silent;
  for (int i = 0; i < 50; ++i) {
    trickling.push_back(std::make_unique<sftest::RawConnection>(ports.http));
    ASSERT_TRUE(trickling.back()->Send("GET /_events HTTP/1.1\r\nHost: " + ports.http.Host() + "\r\n"));
  }
  sftest::Listener rawTls = ports.https;
  rawTls.tls = false;  // bytes on the TLS port without a handshake
  for (int i = 0; i < 50; ++i) {
    silent.push_back(std::make_unique<sftest::RawConnection>(rawTls));
    if (i % 2) ASSERT_TRUE(silent.back()->Send(std::string("\x16\x03\x01\x02\x00\x01", 6)));
  }
  for (int round = 0; round < 2; ++round) {
    for (auto& c : trickling) ASSERT_TRUE(c->Send("X-Slow: " + std::to_string(round) + "\r\n"));
    std::vector<double> seconds;
    for (const sftest::Listener* to : {&ports.http, &ports.https}) {
      const auto started = std::chrono::steady_clock::now();
      const std::string answer = sftest::Exchange(*to, Replace(Get("/_events"), "{host}", to->Host()), 5s);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      EXPECT_EQ(sftest::StatusOf(answer), 200) << (to->tls ? "https" : "http") << " round " << round;
    }
    testing::Test::RecordProperty("answer_ms_round" + std::to_string(round),
                                  std::to_string(static_cast<int>(1000 * std::max(seconds[0], seconds[1]))));
    std::this_thread::sleep_for(2s);
  }
  // The slow ones were kept waiting, not answered.
  for (auto& c : trickling) EXPECT_EQ(c->Read(10ms), "");
}

TEST(DevServerLimits, DeadlinesEndSlowAndSilentConnections) {
  sftest::TempDir dir;
  dir.Write("data/settings.json", R"({"server":{"read_seconds":1.5,"idle_seconds":0.5}})");
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  // Sends a line every 0.3 s: never idle, but not done within the read deadline.
  sftest::RawConnection trickler(ports.http);
  ASSERT_TRUE(trickler.Send("GET /_events HTTP/1.1\r\n"));
  std::string answer;
  for (int i = 0; i < 40 && answer.empty(); ++i) {
    trickler.Send("X-Slow: 1\r\n");
    answer = trickler.Read(300ms);
  }
  EXPECT_EQ(sftest::StatusOf(answer), 408) << answer;
  // Half a request, then silence: idle.
  sftest::RawConnection idle(ports.https);
  ASSERT_TRUE(idle.Connected());
  ASSERT_TRUE(idle.Send("GET /_events HTTP/1.1\r\n"));
  EXPECT_EQ(sftest::StatusOf(idle.Read()), 408);
  // Nothing at all: closed without an answer.
  sftest::RawConnection mute(ports.http);
  EXPECT_EQ(mute.Read(), "");
  EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServerLimits, AtTheConnectionLimitAnUnfinishedOneGivesWay) {
  sftest::TempDir dir;
  dir.Write("data/settings.json", R"({"server":{"connections":8}})");
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  std::vector<std::unique_ptr<sftest::RawConnection>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<sftest::RawConnection>(ports.http));
    ASSERT_TRUE(held.back()->Send("GET /_events HTTP/1.1\r\n"));
    std::this_thread::sleep_for(5ms);  // a clear order of age
  }
  EXPECT_EQ(sftest::StatusOf(sftest::Exchange(ports.http, Replace(Get("/_events"), "{host}", ports.http.Host()))),
            200);
  const auto closed = std::count_if(held.begin(), held.end(), [](const auto& c) { return c->Closed(300ms); });
  EXPECT_EQ(closed, 1) << "one unfinished connection made room";
}

// ---- start-up: ports, addresses, files ---------------------------------------------------

TEST(DevServerStart, APortInUseIsOneLineAndExitOne) {
  sftest::TempDir dir;
  sftest::DevServer first(dir / "first");
  ASSERT_TRUE(first.Ready()) << first.ErrorText();
  const Ports ports = PortsOf(first);
  for (const auto& [flag, port] : {std::pair{"--port", ports.https.port}, std::pair{"--http-port", ports.http.port}}) {
    const std::vector<std::string> argv{SF_DEVSERVER_EXE, "--port", "0", "--http-port", "0", flag, std::to_string(port),
                                        "--data", (dir / "second").string()};
    EXPECT_EQ(sftest::RunToEnd(argv, dir / "out.txt"), 1) << flag;
    const std::vector<std::string> lines = Lines(ReadFile(dir / "out.txt"));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(dir / "out.txt");
    EXPECT_THAT(lines[0], testing::HasSubstr("cannot listen on 127.0.0.1 port " + std::to_string(port)));
    EXPECT_FALSE(std::filesystem::exists(dir / "second")) << "nothing of the data touched";
  }
  // The first one still has both ports to itself.
  EXPECT_EQ(sftest::StatusOf(sftest::Exchange(ports.http, Replace(Get("/_events"), "{host}", ports.http.Host()))),
            200);
}

TEST(DevServerStart, AnAddressOtherMachinesReachNeedsItsFlagAndWarns) {
  sftest::TempDir dir;
  const std::vector<std::string> refused{SF_DEVSERVER_EXE, "--host", "0.0.0.0", "--port", "0", "--http-port", "0",
                                         "--data", (dir / "data").string()};
  EXPECT_EQ(sftest::RunToEnd(refused, dir / "out.txt"), 2);
  const std::vector<std::string> lines = Lines(ReadFile(dir / "out.txt"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::HasSubstr("--allow-remote"));

  sftest::DevServer server(dir / "data", {"--host", "0.0.0.0", "--allow-remote"});
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  EXPECT_THAT(server.ErrorText(), testing::HasSubstr("warning: listening on 0.0.0.0"));
  const sftest::Listener http{sftest::PortOf(server.Http()), false, ""};
  EXPECT_EQ(sftest::StatusOf(sftest::Exchange(http, Replace(Get("/_events"), "{host}", http.Host()))), 200)
      << "an address of this machine is a name of the server";
  EXPECT_EQ(sftest::StatusOf(sftest::Exchange(http, Get("/_events", "Host: evil.example\r\n"))), 421);
}

TEST(DevServerStart, DataFolderAndFilesAreTheOwnersAlone) {
  sftest::TempDir dir;
  // A folder an older version left readable.
  dir.Write("data/settings.json", "{}");
  std::filesystem::permissions(dir / "data", std::filesystem::perms(0755), std::filesystem::perm_options::replace);
  std::filesystem::permissions(dir / "data/settings.json", std::filesystem::perms(0644),
                               std::filesystem::perm_options::replace);
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const sftest::Listener http{sftest::PortOf(server.Http()), false, ""};
  sftest::Exchange(http, Replace(Get("/api/client_log?event=a"), "{host}", http.Host()));
  auto mode = [](const std::filesystem::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(dir / "data"), 0700u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "data")) {
    EXPECT_EQ(mode(entry.path()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 5u) << "database, settings, certificate files";
}

// ---- the log -----------------------------------------------------------------------------

TEST(DevServerLog, EachRequestIsOneLineWhateverItCarries) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const Ports ports = PortsOf(server);
  const std::size_t before = Lines(server.ErrorText()).size();
  const std::vector<std::pair<const sftest::Listener*, std::string>> requests{
      {&ports.http, Get("/api/client_log%0adevserver:%20http%20GET%20/forged%20-%3e%20200")},
      {&ports.http, Get("/x%0d%0a%1b[2J%1b]0;title%07")},
      {&ports.https, Get("/ums/email/api/sendVerifyMail?email=ev%1b%5b31m%c2%9b@mail.example")},
      {&ports.https, Get("/ums/api/checkAccountUnique?account=%0aforged")},
      {&ports.http, "GET /a\x1b[31m HTTP/1.1\r\nHost: {host}\r\nContent-Length: x\r\n\r\n"},
  };
  for (const auto& [to, request] : requests) sftest::Exchange(*to, Replace(request, "{host}", to->Host()));
  ASSERT_EQ(server.Stop(), 0);
  const std::vector<std::string> lines = Lines(server.ErrorText());
  ASSERT_EQ(lines.size(), before + requests.size()) << server.ErrorText();
  for (std::size_t i = before; i < lines.size(); ++i) {
    EXPECT_THAT(lines[i], testing::StartsWith("devserver: http")) << lines[i];
    for (const char c : lines[i]) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << lines[i];
    EXPECT_EQ(lines[i].find("\xc2\x9b"), std::string::npos) << "C1 controls are escaped too";
  }
  EXPECT_THAT(lines[before], testing::HasSubstr("/api/client_log\\ndevserver: http GET /forged -> 200 -> 404"));
  EXPECT_THAT(lines[before + 2], testing::HasSubstr("code issued for ev\\x1b[31m\\xc2\\x9b@mail.example"));
}

}  // namespace
}  // namespace devserver_limits
