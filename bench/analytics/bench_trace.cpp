// Cost of TraceManager::LogEvent on the game thread with the four backends (the report
// uploader queueing for a loopback log server, Firebase, Adjust and Facebook), against a
// plain std::vector push of the same record measured in the same run. The console log is on
// while the events are logged, as shipped, its standard error sent to a file (console 1) or to
// a pipe read slowly (console 2, 1 MB/s) so that the lines cost what they cost without filling
// the terminal (the set-up before is quiet); the uploader's queue is drained between batches
// with the clock stopped, so no request waits are measured.
//   BM_LogEvent/recording:0 partner clients as cheap as the desktop ones: they count events
//   BM_LogEvent/recording:1 the tests' recording fakes, which copy every event
//   counters logevent_ns, push_ns and logevent_vs_push (and partner_events per call), and
//   "sync_line_ns", a plain write(2) of one log line to the same target (what each line cost
//   when the game thread wrote it itself); "dropped_lines" counts the lines the log's queue
//   let go while the console lagged.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/support/LoopbackServer.h"

#include "analytics/QarnTraceHelper.h"
#include "analytics/TraceManager.h"
#include "engine/core/App.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/FakePartners.h"
#include "engine/store/Prefs.h"
#include "sdk/core/QarnSDK.h"

namespace {

using namespace com::qarn::sdk;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 50;  // below the uploader's queue bound of 100
constexpr const char* kConfig =
    "key,qarn,firebase(android),adjust(android),facebook(android)\n"
    "Level_start,level_start,level_start,abc123,fb_level_start\n";

// Partner clients shaped like the desktop ones without a collector: they take each event
// and keep only a count.
class CountingFirebase : public engine::FirebaseClient {
 public:
  void CheckAndFixDependenciesAsync(std::function<void(engine::FirebaseDependencyStatus)> done) override {
    done(engine::FirebaseDependencyStatus::Available);
  }
  void LogEvent(const std::string&) override { ++events; }
  void LogEvent(const std::string&, const engine::PartnerParams&) override { ++events; }
  long long events = 0;
};

class CountingAdjust : public engine::AdjustClient {
 public:
  void Start(const engine::AdjustConfig&) override {}
  void TrackEvent(const engine::AdjustEvent&) override { ++events; }
  long long events = 0;
};

class CountingFacebook : public engine::DesktopFacebookClient {
 public:
  void LogAppEvent(const std::string&, std::optional<float>, const engine::PartnerParams&) override { ++events; }
  long long events = 0;
};

// Standard error sent to a file or to a slowly read pipe while the object lives.
class ConsoleTarget {
 public:
  explicit ConsoleTarget(int kind) : kind_(kind) {
    if (kind_ == 0) return;
    engine::log::Flush();
    saved_ = ::dup(2);
    if (kind_ == 1) {
      file_ = std::filesystem::temp_directory_path() / ("bench_trace_log_" + std::to_string(::getpid()) + ".txt");
      target_ = ::open(file_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    } else {
      int fds[2];
      if (::pipe(fds) != 0) return;
      target_ = fds[1];
      reader_ = std::thread([this, in = fds[0]] {
        char buf[1024];
        // About 1 MB/s: a terminal or a log collector that cannot keep up.
        for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(in);
      });
    }
    ::dup2(target_, 2);
  }
  ~ConsoleTarget() {
    if (kind_ == 0) return;
    engine::log::Flush();
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(target_);
    if (reader_.joinable()) reader_.join();
    if (!file_.empty()) std::filesystem::remove(file_);
  }
  // A log line written by the caller itself, as the console did before it had a queue.
  double SyncLineNs() const {
    if (kind_ == 0) return 0;
    const std::string line = "[info] QarnSDK.LogEvent:Level_start\n";
    constexpr int kLines = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < kLines; ++i) benchmark::DoNotOptimize(::write(2, line.data(), line.size()));
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLines;
  }

 private:
  int kind_;
  int saved_ = -1, target_ = -1;
  std::filesystem::path file_;
  std::thread reader_;
};

void BM_LogEvent(benchmark::State& state) {
  engine::EngineState::Reset();  // no SDK state of an earlier run
  engine::log::SetConsoleEnabled(false);
  const auto prefsFile = std::filesystem::temp_directory_path() / ("bench_trace_" + std::to_string(::getpid()) + ".db");
  engine::Prefs::Open(prefsFile);
  const bool recording = state.range(0) != 0;
  state.SetLabel(recording ? "recording partner clients (each event copied)" : "counting partner clients");
  engine::ScopedFakeDevice device;
  engine::ScopedFakeFirebase firebase;
  engine::ScopedFakeAdjust adjust;
  engine::ScopedFakeFacebook facebook;
  firebase->answerAtOnce = engine::FirebaseDependencyStatus::Available;
  auto countingFirebase = std::make_shared<CountingFirebase>();
  auto countingAdjust = std::make_shared<CountingAdjust>();
  auto countingFacebook = std::make_shared<CountingFacebook>();
  if (!recording) {
    engine::FirebaseClient::SetCurrent(countingFirebase);
    engine::AdjustClient::SetCurrent(countingAdjust);
    engine::FacebookClient::SetCurrent(countingFacebook);
  }
  long long partnerEvents = 0;
  device->reachability = engine::NetworkReachability::None;  // start-up without a location
  sfbench::LoopbackServer server(
      [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });

  auto app = std::make_unique<engine::App>();
  auto config = std::make_shared<QarnConfig>();
  config->TracerReportUrl = server.Base() + "/api/client_log";
  // Start-up's geolocation call goes to the loopback server too, not to the outside service.
  config->LocationUrl = server.Base() + "/api/client";
  config->AdjustAppToken_Android = "bench-token";
  QarnSDK& host = app->GetScene().CreateNode("Host").AddComponent<QarnSDK>();
  host.SetConfig(config);
  host.Initialize("");
  while (!QarnSDK::IsInited()) app->Step(1.f / 60.f);
  device->reachability = engine::NetworkReachability::LocalNetwork;
  TraceManager& tracer = TraceManager::Instance();
  tracer.SetConfig(kConfig);
  tracer.SetOpenId("device-1");
  QarnTraceHelper* qarn = tracer.QarnTracer();

  const auto drain = [&] {
    while (qarn->QueueCount() > 0 || qarn->Sending()) app->Step(1.f / 60.f);
    partnerEvents += static_cast<long long>(firebase->events.size() + adjust->events.size() +
                                            facebook->appEvents.size());
    firebase->events.clear();
    adjust->events.clear();
    facebook->appEvents.clear();
  };

  double logNs = 0, pushNs = 0;
  long long logCalls = 0;
  const int console = static_cast<int>(state.range(1));
  if (console != 0) {
    state.SetLabel(std::string(recording ? "recording" : "counting") + " partner clients, console log to " +
                   (console == 1 ? "a file" : "a slow pipe"));
  }
  std::optional<ConsoleTarget> target;
  target.emplace(console);
  engine::log::SetConsoleEnabled(console != 0);
  const std::size_t droppedBefore = engine::log::Dropped();
  for (auto _ : state) {
    state.PauseTiming();
    drain();
    std::vector<TraceParamsPtr> params;
    for (int i = 0; i < kBatch; ++i) params.push_back(MakeTraceParams({{"level", i}}));
    state.ResumeTiming();
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) tracer.LogEvent("Level_start", params[i]);
    logNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    logCalls += kBatch;
  }
  drain();
  if (console != 0) {
    state.counters["dropped_lines"] = static_cast<double>(engine::log::Dropped() - droppedBefore);
    engine::log::Flush();
    state.counters["sync_line_ns"] = target->SyncLineNs();
  }
  engine::log::SetConsoleEnabled(false);
  target.reset();

  // Baseline: the same record pushed onto a vector, as a bare queue would keep it.
  const auto record = MakeTraceParams({{"level", 1}});
  long long pushCalls = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<TraceData> list;
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) list.push_back(TraceData{"Level_start", record, -1.f, std::nullopt});
    benchmark::DoNotOptimize(list.data());
    pushNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    pushCalls += kBatch;
  }
  state.counters["logevent_ns"] = logNs / static_cast<double>(logCalls);
  state.counters["push_ns"] = pushNs / static_cast<double>(pushCalls);
  state.counters["logevent_vs_push"] = state.counters["logevent_ns"] / state.counters["push_ns"];
  // Three partners take every event: 3 shows none was lost.
  partnerEvents += countingFirebase->events + countingAdjust->events + countingFacebook->events;
  state.counters["partner_events"] = static_cast<double>(partnerEvents) / static_cast<double>(logCalls);

  app.reset();
  engine::EngineState::Reset();
  engine::Prefs::Close();
  std::filesystem::remove(prefsFile);
}
BENCHMARK(BM_LogEvent)
    ->ArgNames({"recording", "console"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
