// The dev server's log-in path under a bounded load on 127.0.0.1: many clients, each with
// its own TLS connection, log in over and over with fresh log-in hashes. Every request must
// succeed; the latency quantiles are reported (as test properties and on standard output),
// not judged.
#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sdk/account/Encrypter.h"
#include "tests/accounts/TlsClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using com::qarn::sdk::Encrypter;
using Json = nlohmann::json;

// Bounded for the test run; SF_LOAD_CLIENTS and SF_LOAD_REQUESTS raise it for a longer try
// (for example 50 and 200).
int FromEnvironment(const char* name, int fallback) {
  // atoi gives 0 for text that is not a number, so an unset, non-numeric, zero or negative setting
  // ends in the fallback: "abc" or "-3" yields 50 where the fallback is 50. The result is
  // therefore above zero whenever the fallback is, which the quantile code at the end of the test
  // relies on.
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// The client's log-in hash of `password` with salt byte `salt` (what the SDK sends).
std::string LoginHash(const std::string& password, int salt) {
  // Room for two hex digits and the terminator; a salt above 255 would need a third digit and be
  // cut short.
  char x[3];
  std::snprintf(x, sizeof x, "%02x", salt);
  // The salt digits are hashed along with the Sert form of the password and then written over
  // characters 1 and 2 of the result, so the length stays the same. With salt 10, x is "0a" and a
  // hash starting "abcdef" is returned starting "a0adef".
  const std::string h = Encrypter::More(*Encrypter::Sert(password) + x);
  return h.substr(0, 1) + x + h.substr(3);
}

TEST(LoginLoad, ManyClientsLogInWithoutErrors) {
  sftest::TempDir data;
  // Port 0 lets the system pick free ports, so the address to connect to is known only once the
  // server has printed its ready line.
  sftest::ChildProcess server(SF_DEVSERVER_PROGRAM,
                              {"--port", "0", "--http-port", "0", "--data", data.Path().string()});
  auto ready = server.WaitForLine([](const std::string& l) { return l.find("\"ready\"") != std::string::npos; });
  ASSERT_TRUE(ready);
  const Json info = Json::parse(*ready);
  const std::string https = info["https"], caFile = info["ca_file"];

  const std::string email = "load@mail.example", password = "Passw0rdLoad";
  {
    // The account has to exist before the load starts. Asking for the verification mail makes the
    // server print an event line with the code, which stands in for reading the mail. The block
    // ends this client's life before the timed part.
    auto client = sftest::TlsClient(https, caFile);
    ASSERT_TRUE(client->Get("/ums/email/api/sendVerifyMail?email=load%40mail.example"));
    auto line = server.WaitForLine([](const std::string& l) { return l.find("\"event\":\"code\"") != std::string::npos; });
    ASSERT_TRUE(line);
    // The password is registered in its Sert form, the same value LoginHash salts and hashes for
    // each log-in.
    auto reg = client->Post("/ums/api/registerByEmail",
                            httplib::Params{{"email", email},
                                            {"auth_code", Json::parse(*line)["code"].get<std::string>()},
                                            {"password", *Encrypter::Sert(password)}});
    ASSERT_TRUE(reg);
    ASSERT_EQ(Json::parse(reg->body).value("success", false), true) << reg->body;
  }

  // Without the environment settings this makes 50 * 10 = 500 log-ins.
  const int kClients = FromEnvironment("SF_LOAD_CLIENTS", 50);
  const int kRequestsPerClient = FromEnvironment("SF_LOAD_REQUESTS", 10);
  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  const auto started = std::chrono::steady_clock::now();
  for (int c = 0; c < kClients; ++c) {
    // The client number is captured by value because the loop goes on changing it. The rest is
    // captured by reference, which holds because the threads are joined before those locals go
    // away; a fatal assertion between here and the join would destroy running threads and end the
    // process.
    clients.emplace_back([&, c] {
      auto client = sftest::TlsClient(https, caFile);
      // Seeding with the client number gives each client its own sequence of salts, the same from
      // run to run.
      std::mt19937 random(static_cast<unsigned>(c));
      std::vector<double> mine;
      for (int i = 0; i < kRequestsPerClient; ++i) {
        // The remainder keeps the salt within 0 to 254, so it fits two hex digits. The form, hash
        // included, is built before the clock starts and does not count towards the latency.
        const httplib::Params form{{"appid", "load"},
                                   {"account", email},
                                   {"account_type", "1"},
                                   {"token", LoginHash(password, static_cast<int>(random() % 255))}};
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client->Post("/ums/api/login", form);
        // The time is recorded before the outcome is looked at, so failed requests are in the
        // sample too and the count check after the join holds either way.
        mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The missing-response test must come first, since the later conditions dereference the
        // result.
        if (!res || res->status != 200 || Json::parse(res->body, nullptr, false).value("success", false) != true)
          ++failures;
      }
      // Each client merges its own list once at the end, so the threads do not contend for the
      // lock between timed requests.
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  EXPECT_EQ(failures.load(), 0);
  // This must stop the test on a mismatch: with an empty list, size() - 1 in the quantile below
  // would wrap around.
  ASSERT_EQ(latencies.size(), static_cast<std::size_t>(kClients * kRequestsPerClient));
  std::sort(latencies.begin(), latencies.end());
  // The index is rounded down on the sorted list: with 500 samples, 0.5 * 499 = 249.5 picks
  // element 249 and 0.99 * 499 = 494.01 picks element 494.
  auto quantile = [&](double q) { return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
  char report[160];
  std::snprintf(report, sizeof report, "{\"clients\":%d,\"requests\":%zu,\"p50_ms\":%.2f,\"p99_ms\":%.2f,\"seconds\":%.2f}",
                kClients, latencies.size(), quantile(0.5), quantile(0.99), seconds);
  std::printf("%s\n", report);
  testing::Test::RecordProperty("p50_ms", std::to_string(quantile(0.5)));
  testing::Test::RecordProperty("p99_ms", std::to_string(quantile(0.99)));
  server.Kill();
}

}  // namespace
