// A full scripted level played through the real screens (game screen, presses by pointer
// through the UI raycast, settlement, the scene reload its button starts) against the same
// level played on the bare player controller with no screens, measured in the same run. Both
// report game seconds per wall second and wall milliseconds per level ("ms_per_level"); "x_bare"
// is the screens' wall time per game second over the bare level's, "x_bare_per_level" the same
// per level, each the median over its levels. The bare levels of a row are played half before it
// and half after it, once the row's program is gone. A level that does not finish (no table
// files, no player, no settlement) fails the program (exit status 1).
//  - BM_LevelThroughScreens: levels in one session, as a player plays them: the program boots
//    once (not timed), then each level runs from the settlement's button to the next
//    settlement, the scene reloaded in between.
//  - BM_BootAndLevelThroughScreens: a fresh boot (scene, SDK start-up) and its first level,
//    each time: what the first level of a session costs.
// The preference store is in memory, as the simulator's: disk syncs are not what is measured.
// The SDK's services (geolocation, account server, event log, the partners' collectors) are a
// loopback collector in this process, reached through a copy of the shipped SDK configuration
// asset that names it: the screens level measures our code, start-up and uploads included, not
// connections to a local server that is not running (each HTTPS attempt loads the system's
// certificates on the game thread, 40 ms a level) nor name lookups of hosts that cannot be reached.
// Each session (of screens or bare levels) and each boot starts from the process state's start
// values, through its one reset (not timed), as the simulator's runs do.
// Set BENCH_LOG to see the log lines of the levels.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/Failure.h"
#include "bench/support/ServicesCollector.h"

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "engine/core/App.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "game/UserData.h"
#include "game/play/PlayerCtrl.h"
#include "sdk/core/Define.h"

namespace {

using Clock = std::chrono::steady_clock;
// The levels played: a short early one, where the screens' cost per level (building screens,
// the scene reload, the uploads) weighs most, and the last one, as the simulator's benchmark plays.
constexpr int kShortLevel = 4;
constexpr int kLastLevel = 30;
constexpr float kDt = 1.f / 60.f;
constexpr float kReaction = 0.1f;

// Each level starts from the process state's start values, through its one reset (as the
// simulator's runs do), on a store in memory, straight into `level` with the guides seen.
// Not timed: the rows measure the boot and the level, not the end of the previous one.
void Prepare(int level) {
  static const sfbench::ServicesCollector services;
  static const bool once = [] {
    engine::log::SetConsoleEnabled(std::getenv("BENCH_LOG") != nullptr);
    stepfight::RegisterGameTypes();
    return true;
  }();
  (void)once;
  engine::EngineState::Reset();
  engine::Prefs::Open(":memory:");
  services.UseRoot();  // asset roots are process state: again after each reset
  if (auto cfg = GameCfg::Load()) MapConfig::UpdateByGameCfg(*cfg);
  engine::Random::Seed(11);
  engine::Prefs::SetInt(PrefKeys::MaxLevel, level);
  engine::Prefs::SetInt(PrefKeys::NewUser_Fight, 1);
  engine::Prefs::SetInt(PrefKeys::NewUser_Jump, 1);
  DataMgr::Instance().isShowMainView = false;  // the level at once, not the menu
}

// Levels on the controller alone, one after another as a session plays them: presses straight
// into CheckAtk/CheckJump after the same reaction time. The session starts from the process
// state's start values and plays one level first that is not counted (it loads the figure and
// the level's parts), so that the counted levels find them loaded, as a screens session does.
class BareSession {
 public:
  explicit BareSession(int level) : level_(level) {
    Prepare(level);
    Level();
  }
  // One level; its game seconds, or 0 when it did not reach its end.
  double Level() const;

 private:
  int level_;
};

double BareSession::Level() const {
  DataMgr::Instance().userData.maxLevel = level_;  // a won level moves the player on
  engine::Random::Seed(11);
  engine::App app;
  engine::Scene::SetCurrent(&app.GetScene());
  engine::Node* node = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/Player"));
  PlayerCtrl* player = node ? node->GetComponent<PlayerCtrl>() : nullptr;
  if (player == nullptr) return 0.0;
  player->Init(false);
  const double start = engine::Time::TimeSinceStart();
  double readySince = -1.0;
  while (!player->IsAtEnd() && engine::Time::TimeSinceStart() - start < 300.0) {
    const bool canPress = !player->isStartGame || (player->CanPlayGame() && !player->isHandlePlayer);
    if (canPress) {
      if (readySince < 0.0) readySince = engine::Time::TimeSinceStart();
      if (engine::Time::TimeSinceStart() - readySince + 1e-6 >= kReaction) {
        readySince = -1.0;
        const bool jump = player->CalCurInputType() == PlayerCtrl::InputType::Jump;
        player->SetcanByHurt(true);
        if (!player->isStartGame) {
          jump ? player->StartGame_Jump() : player->StartGame();
        } else {
          jump ? player->CheckJump() : player->CheckAtk();
        }
      }
    } else {
      readySince = -1.0;
    }
    app.Step(kDt);
  }
  return player->IsAtEnd() ? engine::Time::TimeSinceStart() - start : 0.0;
}

stepfight::AutoplayOptions BotOptions() {
  stepfight::AutoplayOptions options;
  options.reaction = kReaction;
  options.screenLines = false;
  return options;
}

// The same level booted from the scene and played by the bot to its settlement.
double BootAndLevel() {
  stepfight::GameHost host(kDt);
  if (!host.Boot()) return 0.0;
  const stepfight::AutoplayOptions options = BotOptions();
  stepfight::AutoplayBot bot(host, options);
  stepfight::RunSummary summary;
  std::string front;
  if (!stepfight::PlayOneRun(host, bot, options, summary, nullptr, front)) return 0.0;
  return engine::Time::TimeSinceStart();
}

// A booted program playing the level again and again, as the simulator's screens mode does:
// after each settlement the level is set back, so that the settlement's button reloads it.
class Session {
 public:
  explicit Session(int level) : level_(level), options_(BotOptions()) {
    Prepare(level);
    host_ = std::make_unique<stepfight::GameHost>(kDt);
    if (host_->Boot()) bot_ = std::make_unique<stepfight::AutoplayBot>(*host_, options_);
  }
  // One level from where the last one left off; its game seconds (0 when it did not finish).
  double Level() {
    if (!bot_) return 0.0;
    stepfight::RunSummary summary;
    if (!stepfight::PlayOneRun(*host_, *bot_, options_, summary, nullptr, front_)) return 0.0;
    DataMgr& data = DataMgr::Instance();
    data.userData.maxLevel = level_;
    data.userData.SaveLevel();
    return summary.seconds;
  }

 private:
  int level_;
  stepfight::AutoplayOptions options_;
  std::unique_ptr<stepfight::GameHost> host_;
  std::unique_ptr<stepfight::AutoplayBot> bot_;
  std::string front_;
};

// The median: a preemption on a shared machine moves a few levels, not the figure.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// Wall seconds of each level played, per level and per game second, and their totals.
struct Costs {
  std::vector<double> perGameSecond, perLevel;
  double wall = 0.0, game = 0.0;
  bool unfinished = false;  // some level did not finish
  template <class Level>
  void Add(Level&& level) {
    const auto start = Clock::now();
    const double played = level();
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    wall += spent;
    game += played;
    if (played <= 0.0) {
      unfinished = true;
      return;
    }
    perGameSecond.push_back(spent / played);
    perLevel.push_back(spent);
  }
  double MedianPerGameSecond() const { return Median(perGameSecond); }
  double MedianPerLevel() const { return Median(perLevel); }
  double GameSecondsPerWallSecond() const { return wall > 0.0 ? game / wall : 0.0; }
};

// False (the row failed) when some level of `costs` did not finish.
bool Finished(benchmark::State& state, const Costs& costs, const char* what) {
  if (!costs.unfinished) return true;
  sfbench::Fail(state, std::string("a ") + what + " level did not finish (are the table files built?)");
  return false;
}

void BM_BaselineBareLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Costs bare;
  const BareSession session(level);
  for (auto _ : state) {
    bare.Add([&session] { return session.Level(); });
    if (bare.unfinished) break;
  }
  if (!Finished(state, bare, "bare")) return;
  state.counters["game_s_per_wall_s"] = bare.GameSecondsPerWallSecond();
  state.counters["ms_per_level"] = bare.MedianPerLevel() * 1e3;
}
BENCHMARK(BM_BaselineBareLevel)->Arg(kShortLevel)->Arg(kLastLevel)->Unit(benchmark::kMillisecond);

// Bare levels played beside a screens row: half before it, half after it (once the row's
// program is gone), so that a machine slower during part of the row slows both sides alike.
constexpr int kBareLevelsPerSide = 50;

void AddBareLevels(Costs& bare, int level) {
  const BareSession session(level);
  for (int i = 0; i < kBareLevelsPerSide; ++i) bare.Add([&session] { return session.Level(); });
}

void Report(benchmark::State& state, const Costs& bare, const Costs& screens) {
  if (!Finished(state, bare, "bare") || !Finished(state, screens, "screens")) return;
  state.counters["game_s_per_wall_s"] = screens.GameSecondsPerWallSecond();
  state.counters["ms_per_level"] = screens.MedianPerLevel() * 1e3;
  state.counters["x_bare"] = screens.MedianPerGameSecond() / bare.MedianPerGameSecond();
  state.counters["x_bare_per_level"] = screens.MedianPerLevel() / bare.MedianPerLevel();
}

void BM_BootAndLevelThroughScreens(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Costs bare, screens;
  AddBareLevels(bare, level);
  for (auto _ : state) {
    Prepare(level);
    screens.Add(BootAndLevel);
    if (screens.unfinished) break;
  }
  AddBareLevels(bare, level);
  Report(state, bare, screens);
}
BENCHMARK(BM_BootAndLevelThroughScreens)->Arg(kShortLevel)->Arg(kLastLevel)->Unit(benchmark::kMillisecond);

void BM_LevelThroughScreens(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Costs bare, screens;
  AddBareLevels(bare, level);
  {
    Session session(level);
    session.Level();  // the first level after the boot is the other benchmark's
    for (auto _ : state) {
      screens.Add([&session] { return session.Level(); });
      if (screens.unfinished) break;
    }
  }
  AddBareLevels(bare, level);
  Report(state, bare, screens);
}
BENCHMARK(BM_LevelThroughScreens)->Arg(kShortLevel)->Arg(kLastLevel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sfbench::RunBenchmarks(argc, argv); }
