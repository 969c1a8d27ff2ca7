// Preference-store sets per second. Every set is written through to disk at once, so the
// baseline is the floor for one durable write on this machine: append a record to a file and
// fdatasync it. "x_durable_append" is a set's time over that floor; "x_map_lookup" a read's time
// over a hash-map lookup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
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

// Seconds per durable 64-byte append, measured once per run.
double DurableAppendSeconds() {
  static const double seconds = [] {
    const auto file = BenchDir() / "append.bin";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_TRUNC, 0600);
    const std::string record(64, 'x');
    constexpr int kRounds = 200;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      if (::write(fd, record.data(), record.size()) < 0) break;
      ::fdatasync(fd);
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return total / kRounds;
  }();
  return seconds;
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

template <class Set>
void RunSets(benchmark::State& state, const char* name, Set&& set) {
  engine::log::SetConsoleEnabled(false);
  const double floor = DurableAppendSeconds();
  engine::PrefStore store(BenchDir() / (std::string(name) + ".db"));
  int i = 0;
  const auto start = Clock::now();
  for (auto _ : state) set(store, i++);
  const double perSet = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(i ? i : 1);
  state.SetItemsProcessed(state.iterations());
  state.counters["x_durable_append"] = perSet / floor;
}

void BM_BaselineDurableAppend(benchmark::State& state) {
  const auto file = BenchDir() / "baseline.bin";
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_TRUNC, 0600);
  const std::string record(64, 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
    ::fdatasync(fd);
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineDurableAppend)->UseRealTime();

void BM_PrefsSetInt(benchmark::State& state) {
  RunSets(state, "int", [](engine::PrefStore& s, int i) { s.SetInt("gold", i); });
}
BENCHMARK(BM_PrefsSetInt)->UseRealTime();

void BM_PrefsSetString(benchmark::State& state) {
  // The text changes every time: SQLite skips rewriting a row whose bytes are unchanged.
  RunSets(state, "string", [](engine::PrefStore& s, int i) {
    s.SetString(i % 2 ? "PlayerModel" : "LevelModel",
                R"({"maxLevel":12,"gold":)" + std::to_string(i) + R"(,"tool_run":3,"tool_shield":1,"skin":2})");
  });
}
BENCHMARK(BM_PrefsSetString)->UseRealTime();

void BM_PrefsSetManyKeys(benchmark::State& state) {
  RunSets(state, "keys", [](engine::PrefStore& s, int i) { s.SetInt("Level" + std::to_string(i % 500) + "_maxcomob", i); });
}
BENCHMARK(BM_PrefsSetManyKeys)->UseRealTime();

void BM_BaselineMapGet(benchmark::State& state) {
  std::unordered_map<std::string, int> map{{"gold", 1}};
  const std::string key = "gold";
  for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}
BENCHMARK(BM_BaselineMapGet);

void BM_PrefsGetInt(benchmark::State& state) {
  engine::PrefStore store(BenchDir() / "get.db");
  store.SetInt("gold", 1);
  const double floor = MapLookupSeconds();
  long n = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.GetInt("gold"));
    ++n;
  }
  const double perGet = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n ? n : 1);
  state.SetItemsProcessed(state.iterations());
  state.counters["x_map_lookup"] = perGet / floor;
}
BENCHMARK(BM_PrefsGetInt);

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
