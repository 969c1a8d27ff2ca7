// Preference-store sets on the game thread. A set changes memory and hands the change to the
// store's writer thread, which commits and syncs it within the group-commit window; Flush waits
// for that. The baselines are timed in the same loop as the sets, interleaved one for one, so
// that both see the same disk and load, and each is as durable as what it is set beside: a
// 64-byte write in place and an append, without fdatasync beside a set ("x_inplace",
// "x_append": a set's time over the plain writes), with fdatasync beside a set and its flush
// ("x_inplace_sync", "x_append_sync": a durable set over a durable write). BM_PrefsSetVsMapWrite
// puts a set beside a write to an in-memory map ("x_map_write"); "x_map_lookup" is a read's time
// over a hash-map lookup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path BenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("sfbench-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Seconds per hash-map lookup of a short key, measured once per run.
double MapLookupSeconds() {
  static const double seconds = [] {
    std::unordered_map<std::string, int> map{{"gold", 1}};
    const std::string key = "gold";
    constexpr int kRounds = 1000000;
    long sum = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      sum += map.find(key)->second;
      benchmark::DoNotOptimize(sum);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
  }();
  return seconds;
}

// The baseline writes on files of their own: plain, or each followed by fdatasync (durable).
class Baselines {
 public:
  explicit Baselines(bool durable)
      : durable_(durable),
        inplace_(::open((BenchDir() / "inplace.bin").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600)),
        append_(::open((BenchDir() / "append.bin").c_str(), O_CREAT | O_WRONLY | O_APPEND | O_TRUNC, 0600)),
        record_(64, 'x') {}
  ~Baselines() {
    ::close(inplace_);
    ::close(append_);
  }
  // Runs one of each, adding their times.
  void Once() {
    seconds_[0] += Time([&] {
      benchmark::DoNotOptimize(::pwrite(inplace_, record_.data(), record_.size(), 0));
      if (durable_) ::fdatasync(inplace_);
    });
    seconds_[1] += Time([&] {
      benchmark::DoNotOptimize(::write(append_, record_.data(), record_.size()));
      if (durable_) ::fdatasync(append_);
    });
  }
  void Report(benchmark::State& state, double setSeconds) const {
    const char* names[2][2] = {{"x_inplace", "x_append"}, {"x_inplace_sync", "x_append_sync"}};
    for (int i = 0; i < 2; ++i) state.counters[names[durable_][i]] = seconds_[i] > 0 ? setSeconds / seconds_[i] : 0;
  }
  template <class F>
  static double Time(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  bool durable_;
  int inplace_, append_;
  std::string record_;
  double seconds_[2] = {};
};

// `durable`: each set is flushed to the disk, and set beside synced writes.
template <class Set>
void RunSets(benchmark::State& state, const char* name, bool durable, Set&& set) {
  engine::log::SetConsoleEnabled(false);
  engine::PrefStore store(BenchDir() / (std::string(name) + ".db"));
  Baselines baselines(durable);
  double setSeconds = 0;
  int i = 0;
  for (auto _ : state) {
    setSeconds += Baselines::Time([&] { set(store, i++); });
    baselines.Once();
  }
  state.SetItemsProcessed(state.iterations());
  baselines.Report(state, setSeconds);
  state.counters["set_us"] = i ? setSeconds / i * 1e6 : 0;
}

void BM_PrefsFlush(benchmark::State& state) {
  // A set and the full sync the game does at pause and quit, against the synced baselines.
  RunSets(state, "flush", true, [](engine::PrefStore& s, int i) {
    s.SetInt("gold", i);
    s.Flush();
  });
}
BENCHMARK(BM_PrefsFlush)->UseRealTime();

void BM_PrefsSetInt(benchmark::State& state) {
  RunSets(state, "int", false, [](engine::PrefStore& s, int i) { s.SetInt("gold", i); });
}
BENCHMARK(BM_PrefsSetInt)->UseRealTime();

void BM_PrefsSetString(benchmark::State& state) {
  // The text changes every time: SQLite skips rewriting a row whose bytes are unchanged.
  RunSets(state, "string", false, [](engine::PrefStore& s, int i) {
    s.SetString(i % 2 ? "PlayerModel" : "LevelModel",
                R"({"maxLevel":12,"gold":)" + std::to_string(i) + R"(,"tool_run":3,"tool_shield":1,"skin":2})");
  });
}
BENCHMARK(BM_PrefsSetString)->UseRealTime();

void BM_PrefsSetManyKeys(benchmark::State& state) {
  RunSets(state, "keys", false, [](engine::PrefStore& s, int i) { s.SetInt("Level" + std::to_string(i % 500) + "_maxcomob", i); });
}
BENCHMARK(BM_PrefsSetManyKeys)->UseRealTime();

// Sets of a few keys, as the game makes them, in batches beside the same writes to a plain
// in-memory map (a key made from the caller's text, then the map's write).
void BM_PrefsSetVsMapWrite(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  engine::PrefStore store(BenchDir() / "vsmap.db");
  std::map<std::string, int> map;
  const std::string_view keys[] = {"Gold", "MaxLevel", "Tool_run", "Tool_shield",
                                   "result_reward_p", "PassSpeed_12", "Level3_maxcomob", "inf_maxScore"};
  constexpr int kBatch = 1000;
  double setSeconds = 0, mapSeconds = 0;
  int n = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) store.SetInt(keys[i & 7], n + i);
    setSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (int i = 0; i < kBatch; ++i) map[std::string(keys[i & 7])] = n + i;
    mapSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(map);
    n += kBatch;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
  state.counters["set_ns"] = n ? setSeconds / n * 1e9 : 0;
  state.counters["map_write_ns"] = n ? mapSeconds / n * 1e9 : 0;
  state.counters["x_map_write"] = mapSeconds > 0 ? setSeconds / mapSeconds : 0;
}
BENCHMARK(BM_PrefsSetVsMapWrite)->UseRealTime();

void BM_BaselineMapGet(benchmark::State& state) {
  std::unordered_map<std::string, int> map{{"gold", 1}};
  const std::string key = "gold";
  for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}
BENCHMARK(BM_BaselineMapGet);

// Reads inside one frame (the store looks for other processes' writes once in it) and outside
// any frame (it looks before every read).
void BM_PrefsGetInt(benchmark::State& state) {
  engine::PrefStore store(BenchDir() / "get.db");
  store.SetInt("gold", 1);
  const bool framed = state.range(0) != 0;
  state.SetLabel(framed ? "inside a frame" : "outside a frame");
  if (framed) store.BeginFrame();
  const double floor = MapLookupSeconds();
  long n = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.GetInt("gold"));
    ++n;
  }
  const double perGet = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n ? n : 1);
  if (framed) store.EndFrame();
  state.SetItemsProcessed(state.iterations());
  state.counters["x_map_lookup"] = perGet / floor;
}
BENCHMARK(BM_PrefsGetInt)->ArgName("framed")->Arg(1)->Arg(0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(BenchDir(), ec);
  return 0;
}
