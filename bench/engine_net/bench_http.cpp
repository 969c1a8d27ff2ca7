// What one HTTPS request attempt costs the game thread: the client's Poll calls (one per frame)
// from the request's start to its end, against a plain HTTP request to a loopback server
// measured in the same row (each attempt is followed by one baseline request). Every attempt
// opens a new connection, as a retry after an outage does: the servers close each one after
// one reply.
//   BM_HttpsAttempt/peer:0  nothing listens on the port (the dev server is not running)
//   BM_HttpsAttempt/peer:1  the dev server's TLS identity, not trusted (the system's
//                           authorities only): the handshake is refused
//   BM_HttpsAttempt/peer:2  the same server, its authority trusted (CaFile): a reply
//   Time = Poll time per attempt; counters worst_poll_ms (the longest single Poll of an
//   attempt, the frame hitch a player sees), http_worst_poll_ms (the same for the baseline)
//   and worst_vs_http (their ratio).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/Failure.h"
#include "devserver/Certificate.h"
#include "engine/core/EngineState.h"
#include "engine/net/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// A cpp-httplib server (plain or TLS) on 127.0.0.1 and a free port, answering every GET with
// "ok" and closing each connection after one reply.
template <class Server>
class OneShotServer {
 public:
  template <class... Args>
  explicit OneShotServer(Args&&... args) : server_(std::forward<Args>(args)...) {
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~OneShotServer() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port held bound but not listening: connections to it are refused.
class ClosedPort {
 public:
  ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
    }
  }
  ~ClosedPort() {
    if (fd_ >= 0) close(fd_);
  }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

struct Attempt {
  double pollMs = 0;   // every Poll of the attempt
  double worstMs = 0;  // the longest one
  bool done = false;
  engine::HttpResult result;
};

// Runs one request to its end the way the frame loop does: one Poll per frame, the time between
// frames spent waiting for the sockets (not measured).
Attempt RunAttempt(const engine::HttpRequestSpec& spec) {
  auto& client = engine::HttpClient::Instance();
  Attempt a;
  engine::HttpRequestPtr request = client.Send(spec);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!request->IsDone() && Clock::now() < end) {
    const auto start = Clock::now();
    client.Poll();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    a.pollMs += ms;
    a.worstMs = std::max(a.worstMs, ms);
    client.WaitForActivity(std::chrono::milliseconds(2));
  }
  a.done = request->IsDone();
  if (a.done) a.result = request->Result();
  return a;
}

void BM_HttpsAttempt(benchmark::State& state) {
  const int peer = static_cast<int>(state.range(0));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sf-bench-http-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const devserver::CertificateFiles cert = devserver::EnsureCertificate(dir);
  OneShotServer<httplib::SSLServer> tls(cert.certFile.c_str(), cert.keyFile.c_str());
  OneShotServer<httplib::Server> plain;
  ClosedPort closed;

  engine::HttpRequestSpec spec;
  spec.timeoutSeconds = 5;
  spec.url = "https://127.0.0.1:" + std::to_string(peer == 0 ? closed.Port() : tls.Port()) + "/api/client";
  if (peer == 2) spec.caFile = cert.caFile.string();
  engine::HttpRequestSpec baseline;
  baseline.timeoutSeconds = 5;
  baseline.url = "http://127.0.0.1:" + std::to_string(plain.Port()) + "/api/client";

  double worst = 0, baselineWorst = 0;
  long long attempts = 0;
  for (auto _ : state) {
    const Attempt a = RunAttempt(spec);
    const Attempt b = RunAttempt(baseline);
    // Each case must end the way it is meant to, or the row measures something else.
    const bool expected = a.done && (peer == 2 ? !a.result.transportError && a.result.body == "ok"
                                               : a.result.transportError);
    if (!expected || !b.done || b.result.body != "ok") {
      sfbench::Fail(state, "attempt ended unexpectedly: " + a.result.error + " / " + b.result.error);
      break;
    }
    state.SetIterationTime(a.pollMs / 1000.0);
    worst += a.worstMs;
    baselineWorst += b.worstMs;
    ++attempts;
  }
  if (attempts > 0) {
    state.counters["worst_poll_ms"] = worst / static_cast<double>(attempts);
    state.counters["http_worst_poll_ms"] = baselineWorst / static_cast<double>(attempts);
    state.counters["worst_vs_http"] = worst / baselineWorst;
  }
  engine::EngineState::Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HttpsAttempt)
    ->ArgName("peer")
    ->DenseRange(0, 2)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sfbench::RunBenchmarks(argc, argv); }
