#pragma once
// The level simulator: plays runs headless at a fixed frame time with a scripted player and
// reports each run, for level tuning. A first fall to zero health counts as a declined revive.
// The bot's presses are arrow-key events, taken by the game in the frame after the bot decided,
// as a player's press on the screen's buttons is.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Reflex.h"
#include "game/MapConfig.h"

namespace engine {
class App;
}
class PlayerCtrl;

namespace stepfight::sim {

struct Options {
  GameType type = GameType::RedeRuri;
  int level = 1;
  int runs = 1;
  std::uint64_t seed = 1;
  Bot bot = Bot::Perfect;
  float reaction = 0.3f;  // median seconds from "can act" to the press (human)
  float spread = 0.25f;   // log-normal spread of the human reaction times
  float error = 0.f;      // probability that a human press is the wrong button
  bool inf = false;       // infinite mode: play until `steps` steps or the fail
  int steps = 100;
  float dt = 1.f / 60.f;
  float maxSeconds = 1800.f;  // game seconds after which a run ends as timed out
  int toLevel = 0;            // sweep: last level (0: every level of the table)
};

struct RunResult {
  GameType type = GameType::RedeRuri;
  int level = 0;  // -1 in infinite mode
  bool win = false;
  bool timeout = false;  // ended by the time limit, neither won nor lost
  int steps = 0;
  int misses = 0;
  int hits = 0;  // enemy hits taken
  int bestCombo = 0;
  double seconds = 0.0;  // game seconds
  std::int64_t frames = 0;
};

// "RedeRuri" / "ZuvoDoza"; none for any other text.
[[nodiscard]] std::optional<GameType> ParseType(const std::string& text);
const char* TypeName(GameType type);
// "perfect" / "human" / "demo"; none for any other text.
[[nodiscard]] std::optional<Bot> ParseBot(const std::string& text);

// Prepares the process for simulated runs: component types and quiet console logging. Call
// once before the first run; each run then starts from one reset of the process state, on a
// preference store in memory.
void Prepare(bool verbose);

// One run played frame by frame (PlayRun plays it through; the benchmark times its frames).
class RunSession {
 public:
  RunSession(const Options& options, int run);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  // Lets the bot press, steps one frame; false once the run is over (won, failed, timed out).
  bool Frame();
  // The bot pressed before the latest frame.
  bool Pressed() const { return pressed_; }
  const RunResult& Result() const { return result_; }
  PlayerCtrl* Controller() const { return player_; }
  // The program the run plays in (benchmarks step its scene without the player).
  engine::App& Program() const { return *app_; }

 private:
  class Player;
  Options options_;
  RunResult result_;
  std::unique_ptr<engine::App> app_;
  PlayerCtrl* player_ = nullptr;
  std::unique_ptr<Player> bot_;
  std::int64_t maxFrames_ = 0;
  int lastCubes_ = 0;
  int combo_ = 0;
  bool pressed_ = false;
  bool done_ = false;
};

// One run; `run` (0-based) varies the seed so that runs of one call differ. The engine state
// of the process is rebuilt for the run. Same options and run index give the same result.
RunResult PlayRun(const Options& options, int run);

// The bot's timing and mistakes of these options.
ReflexSettings ReflexOf(const Options& options);

// One JSON line: {"type":…,"level":…,"result":"win"|"fail"|"timeout","steps":…,"misses":…,"hits":…,
// "best_combo":…,"seconds":…,"frames":…}
std::string ToJsonLine(const RunResult& result);

// Plays options.runs runs and writes one line per run to `out`. Returns 0, or 1 (said on
// stderr) without level tables.
int Run(const Options& options, std::ostream& out);

// Every level of options.type for every reaction time: writes CSV "level,reaction,runs,wins,
// win_rate" rows to `csv` and one JSON line per level and reaction to `out`. Returns 0, or 1
// without level tables.
int Sweep(const Options& options, const std::vector<float>& reactions, std::ostream& csv, std::ostream& out);

}  // namespace stepfight::sim
