// The dev server under a bounded load on 127.0.0.1: N clients each send M requests, one per
// connection, alternating a report to the log server over plain HTTP and a partner post
// over HTTPS. Every request must be answered and kept exactly once in "/_events"; the
// figures (requests per second, latency quantiles, the server's resident memory) are
// reported as one JSON line and as test properties, not judged.
//   SF_LOAD_CLIENTS, SF_LOAD_REQUESTS   raise the load (defaults 16 and 40)
//   SF_DEVSERVER                        another build of the server (a Release one)
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Process.h"
#include "tests/e2e/RawHttp.h"
#include "tests/support/TempDir.h"

namespace devserver_load {
namespace {

using Json = nlohmann::json;

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// A line of /proc/PID/status in megabytes ("VmRSS", "VmHWM").
double MemoryMb(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  }
  return 0;
}

TEST(DevServerLoad, EveryRequestIsAnsweredAndKeptOnce) {
  sftest::TempDir dir;
  sftest::DevServer server(dir / "data");
  ASSERT_TRUE(server.Ready()) << server.ErrorText();
  const int clients = FromEnvironment("SF_LOAD_CLIENTS", 16);
  const int requests = FromEnvironment("SF_LOAD_REQUESTS", 40);
  const int httpPort = sftest::PortOf(server.Http()), httpsPort = sftest::PortOf(server.Https());
  // However slow the build, the run ends: requests not sent by then count as failures.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);

  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  const auto started = std::chrono::steady_clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client plain("127.0.0.1", httpPort);
      httplib::SSLClient secure("127.0.0.1", httpsPort);
      secure.set_ca_cert_path(server.CaFile().c_str());
      secure.enable_server_certificate_verification(true);
      plain.set_read_timeout(30);
      secure.set_read_timeout(30);
      std::vector<double> mine;
      for (int i = 0; i < requests; ++i) {
        if (std::chrono::steady_clock::now() > deadline) {
          failures += requests - i;
          break;
        }
        const std::string id = "client=" + std::to_string(c) + "&seq=" + std::to_string(i);
        const auto t0 = std::chrono::steady_clock::now();
        const httplib::Result res =
            i % 2 == 0 ? plain.Get("/api/client_log?event=load&" + id)
                       : secure.Post("/collect/adjust", "app_token=t&event_token=load&" + id,
                                     "application/x-www-form-urlencoded");
        mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!res || res->status != 200) ++failures;
      }
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double rss = MemoryMb(server.Pid(), "VmRSS"), peak = MemoryMb(server.Pid(), "VmHWM");

  EXPECT_EQ(failures.load(), 0);
  // Nothing lost, nothing twice: each (client, seq) once, in its service.
  std::map<std::string, int> seen;
  for (const char* service : {"log", "adjust"}) {
    httplib::Client events("127.0.0.1", httpPort);
    // Page by page: a page cut short names where the next one starts.
    for (std::int64_t since = 0;;) {
      const httplib::Result res =
          events.Get(std::string("/_events?limit=10000&service=") + service + "&since=" + std::to_string(since));
      ASSERT_TRUE(res && res->status == 200);
      const Json list = Json::parse(res->body);
      for (const Json& e : list["events"]) {
        const Json& p = e["params"];
        ++seen[std::string(service) + " " + p.value("client", "?") + "/" + p.value("seq", "?")];
      }
      if (!list.contains("next_since")) break;
      since = list["next_since"];
    }
  }
  int lost = 0, twice = 0;
  for (int c = 0; c < clients; ++c) {
    for (int i = 0; i < requests; ++i) {
      const auto it = seen.find(std::string(i % 2 == 0 ? "log " : "adjust ") + std::to_string(c) + "/" + std::to_string(i));
      if (it == seen.end()) ++lost;
      else if (it->second > 1) ++twice;
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(clients * requests)) << "no event that was not sent";

  ASSERT_FALSE(latencies.empty());
  std::sort(latencies.begin(), latencies.end());
  auto quantile = [&](double q) { return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
  char report[320];
  std::snprintf(report, sizeof report,
                "{\"clients\":%d,\"requests\":%zu,\"seconds\":%.2f,\"requests_per_second\":%.0f,\"p50_ms\":%.2f,"
                "\"p99_ms\":%.2f,\"server_rss_mb\":%.1f,\"server_peak_rss_mb\":%.1f,\"lost\":%d,\"twice\":%d}",
                clients, latencies.size(), seconds, static_cast<double>(latencies.size()) / seconds, quantile(0.5),
                quantile(0.99), rss, peak, lost, twice);
  std::printf("%s\n", report);
  testing::Test::RecordProperty("requests_per_second", std::to_string(latencies.size() / seconds));
  testing::Test::RecordProperty("p99_ms", std::to_string(quantile(0.99)));
  testing::Test::RecordProperty("server_peak_rss_mb", std::to_string(peak));
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace devserver_load
