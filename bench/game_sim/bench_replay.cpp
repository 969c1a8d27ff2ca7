// Replay playback speed beside the simulator, measured in the same run on the same level: a
// session is recorded as the program records it, then played back from its file by the replay
// command's own code. One row per kind of session and number of runs of the level (a session's
// start-up weighs on a short one):
//  - session 0, the simulator's bot through the screens (`sim --screens --record`): its playback
//    runs the same simulator again, each frame's time step, input and state checked;
//  - session 1, the headless autoplay (`--headless --record`): its playback feeds the recorded
//    events to a fresh game, as a window session's playback does, each frame's state checked.
// Counters, in game seconds per wall second: session_realtime_x, the recorded session (the
// recording on); replay_realtime_x, its playback (reading the file, the asset digest and the
// set-up included); sim_realtime_x, the plain simulator's runs of the same level with the same
// bot and seeds; replay_vs_sim and replay_vs_session their ratios. A playback that does not
// match its recording fails the program. The SDK's services are a loopback collector, as in the
// screens benchmark. Set BENCH_LOG to see the log lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/Failure.h"
#include "bench/support/ServicesCollector.h"

#include "app/autoplay/Autoplay.h"
#include "app/replay/Playback.h"
#include "app/replay/ReplayFile.h"
#include "app/replay/Session.h"
#include "app/sim/Sim.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/UserData.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLevel = 10;
constexpr float kDt = 1.f / 60.f;
constexpr std::uint64_t kSeed = 3;

bool Logging() { return std::getenv("BENCH_LOG") != nullptr; }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The process as the program starts it, with the collector's configuration first.
void StartAfresh(const sfbench::ServicesCollector& services) {
  engine::EngineState::Reset();
  services.UseRoot();
  engine::log::SetConsoleEnabled(Logging());
}

// Records session `kind` into `file`; false when it did not run through.
bool RecordSession(int kind, int runs, const std::filesystem::path& file, const sfbench::ServicesCollector& services) {
  StartAfresh(services);
  std::unique_ptr<stepfight::replay::Recorder> recorder;
  std::ostringstream lines;
  int code = 0;
  if (kind == 0) {
    stepfight::ScreensSimOptions o;
    o.level = kLevel;
    o.runs = runs;
    o.seed = kSeed;
    o.dt = kDt;
    o.started = [&](const stepfight::ScreensSimOptions& s) {
      recorder = stepfight::replay::StartRecording("sim", file, 0.0, stepfight::replay::SimSettings(s));
    };
    code = stepfight::RunScreensSim(o, lines);
  } else {
    const std::filesystem::path store = file.string() + ".db";
    engine::Prefs::Open(store);
    engine::Prefs::DeleteAll();
    for (const char* key : {PrefKeys::NewUser_Fight, PrefKeys::NewUser_Jump, PrefKeys::NewUser_Tools})
      engine::Prefs::SetInt(key, 1);
    engine::Prefs::SetInt(PrefKeys::MaxLevel, kLevel);
    stepfight::AutoplayOptions o;
    o.runs = runs;
    o.dt = kDt;
    recorder = stepfight::replay::StartRecording("headless", file, 0.0,
                                                 {{"dt", o.dt}, {"runs", o.runs}, {"reaction", o.reaction}});
    code = stepfight::RunAutoplay(o, lines);
    recorder.reset();
    engine::Prefs::Close();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix, ec);
  }
  recorder.reset();
  return code == 0;
}

// The game seconds a replay file holds.
double RecordedSeconds(const std::filesystem::path& file) {
  const stepfight::replay::ReadResult read = stepfight::replay::ReadReplay(file);
  double seconds = 0.0;
  for (const auto& f : read.replay.frames) seconds += f.dt;
  return read.status == stepfight::replay::ReadStatus::Ok ? seconds : 0.0;
}

// The plain simulator's runs of the level: game seconds played.
double PlainRuns(int runs) {
  stepfight::sim::Options o;
  o.level = kLevel;
  o.runs = runs;
  o.seed = kSeed;
  o.dt = kDt;
  double game = 0.0;
  for (int run = 0; run < runs; ++run) game += stepfight::sim::PlayRun(o, run).seconds;
  return game;
}

void BM_ReplayBesideTheSimulator(benchmark::State& state) {
  static const sfbench::ServicesCollector services;
  stepfight::sim::Prepare(Logging());
  const int kind = static_cast<int>(state.range(0));
  const int runs = static_cast<int>(state.range(1));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bench_replay_" + std::to_string(::getpid()) + ".sfr");
  // Once, untimed: the first decoding of the content files is no row's cost.
  static const double warm = (StartAfresh(services), PlainRuns(1));
  (void)warm;
  double simWall = 0.0, simGame = 0.0, sessionWall = 0.0, replayWall = 0.0, game = 0.0;
  for (auto _ : state) {
    StartAfresh(services);
    auto t0 = Clock::now();
    simGame += PlainRuns(runs);
    simWall += Seconds(t0);

    t0 = Clock::now();
    const bool recorded = RecordSession(kind, runs, file, services);
    sessionWall += Seconds(t0);
    const double seconds = RecordedSeconds(file);
    if (!recorded || seconds <= 0.0) {
      sfbench::Fail(state, "the session did not run through or left no replay");
      break;
    }
    game += seconds;

    StartAfresh(services);
    std::ostringstream played;
    stepfight::replay::PlaybackOptions playback;
    playback.file = file.string();
    t0 = Clock::now();
    const int code = stepfight::replay::RunReplay(playback, played);
    replayWall += Seconds(t0);
    engine::log::SetConsoleEnabled(Logging());
    if (code != 0 || played.str().find("\"result\":\"match\"") == std::string::npos) {
      sfbench::Fail(state, "the replay did not match its recording: " + played.str().substr(0, 200));
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (replayWall <= 0.0 || simWall <= 0.0) return;
  const double sim = simGame / simWall, session = game / sessionWall, replay = game / replayWall;
  state.counters["game_s"] = game / static_cast<double>(state.iterations());
  state.counters["sim_realtime_x"] = sim;
  state.counters["session_realtime_x"] = session;
  state.counters["replay_realtime_x"] = replay;
  state.counters["replay_vs_sim"] = replay / sim;
  state.counters["replay_vs_session"] = replay / session;
}
BENCHMARK(BM_ReplayBesideTheSimulator)
    ->ArgsProduct({{0, 1}, {1, 10}})
    ->ArgNames({"session", "runs"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sfbench::RunBenchmarks(argc, argv); }
