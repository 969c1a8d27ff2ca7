#include "app/sim/Sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <optional>

#include "engine/core/App.h"
#include "engine/core/EngineState.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "game/play/CameraCtrl.h"
#include "game/play/PlayTypes.h"
#include "game/play/PlayerCtrl.h"

namespace stepfight::sim {

std::optional<GameType> ParseType(const std::string& text) {
  if (text == "RedeRuri") return GameType::RedeRuri;
  if (text == "ZuvoDoza") return GameType::ZuvoDoza;
  return std::nullopt;
}

const char* TypeName(GameType type) { return type == GameType::ZuvoDoza ? "ZuvoDoza" : "RedeRuri"; }

std::optional<Bot> ParseBot(const std::string& text) {
  if (text == "perfect") return Bot::Perfect;
  if (text == "human") return Bot::Human;
  if (text == "demo") return Bot::Demo;
  return std::nullopt;
}

void Prepare(bool verbose) {
  RegisterPlayTypes();
  engine::log::SetConsoleEnabled(verbose);
}

namespace {

// A run starts from the process state's start values (nothing of the previous run is seen),
// on a store in memory, with `type` chosen and its tables loaded.
void StartFresh(GameType type) {
  engine::EngineState::Reset();
  engine::Prefs::Open(":memory:");
  auto loaded = GameCfg::Load();
  GameCfg chosen = loaded ? *loaded : GameCfg{};
  chosen.gameType = type;
  MapConfig::UpdateByGameCfg(chosen);
  DataMgr::Instance();  // the tables follow the type
}

}  // namespace

ReflexSettings ReflexOf(const Options& o) { return ReflexSettings{o.bot, o.reaction, o.spread, o.error}; }

namespace {

// The game screen's part in a press, for runs without screens: an arrow key reaches the
// controller in the frame's update, as the screen passes on a press of its buttons (the first
// press of a run starts it and is checked once more, as the screen's handler does).
class SimPad : public engine::Component {
 public:
  engine::Ref<PlayerCtrl> player;

  void Update() override {
    PlayerCtrl* p = player.Get();
    if (p == nullptr) return;
    const bool jump = engine::Input::KeyDownThisFrame(engine::Key::Left);
    const bool fight = !jump && engine::Input::KeyDownThisFrame(engine::Key::Right);
    if (!jump && !fight) return;
    if (!started_) {
      started_ = true;
      fight ? p->StartGame() : p->StartGame_Jump();
    }
    fight ? p->CheckAtk() : p->CheckJump();
    p->SetcanByHurt(true);
  }

 private:
  bool started_ = false;
};

}  // namespace

// The scripted player: looks at the game between frames and presses an arrow key when due.
class RunSession::Player {
 public:
  Player(const Options& o, std::uint64_t seed) : options_(o), reflex_(ReflexOf(o), seed) {}

  // Called between frames; feeds a press when due. True when it pressed.
  bool Think(PlayerCtrl& p, double now, RunResult& result) {
    if (options_.bot == Bot::Demo) return false;
    if (releaseKey_) {  // the key pressed for the previous frame goes up first
      engine::Input::FeedKeyUp(*releaseKey_);
      releaseKey_.reset();
      return false;
    }
    // Before the first press the run waits for it; afterwards a press counts while the run plays.
    const bool ready = (p.isStartGame ? p.CanPlayGame() : !p.isRun) && !p.isHandlePlayer && !p.IsAtEnd() && p.hp > 0.f;
    if (!ready) {
      waiting_ = false;
      return false;
    }
    if (!waiting_) {
      waiting_ = true;
      waitingSince_ = now;
      delay_ = reflex_.NextDelay();
    }
    if (now - waitingSince_ + 1e-6 < delay_) return false;
    waiting_ = false;
    bool fight = p.CalCurInputType() == PlayerCtrl::InputType::Atk;
    if (reflex_.NextWrong()) {
      fight = !fight;
      ++result.misses;
    }
    const engine::Key key = fight ? engine::Key::Right : engine::Key::Left;
    engine::Input::FeedKeyDown(key);
    releaseKey_ = key;
    return true;
  }

 private:
  const Options& options_;
  Reflex reflex_;
  std::optional<engine::Key> releaseKey_;
  bool waiting_ = false;
  double waitingSince_ = 0.0;
  double delay_ = 0.0;
};

RunSession::RunSession(const Options& options, int run) : options_(options) {
  StartFresh(options.type);
  const std::uint64_t seed = RunSeed(options.seed, run, options.level, static_cast<int>(options.type));
  engine::Random::Seed(seed);
  DataMgr& data = DataMgr::Instance();
  data.isInf = options.inf;
  data.userData.maxLevel = options.level;
  // Headless: no vibration pulses to send.
  data.userData.vib = false;
  result_.type = options.type;
  result_.level = options.inf ? -1 : options.level;
  maxFrames_ = static_cast<std::int64_t>(options.maxSeconds / options.dt) + 1;

  app_ = std::make_unique<engine::App>();
  engine::Node* node = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/Player"));
  player_ = node ? node->GetComponent<PlayerCtrl>() : nullptr;
  if (player_ == nullptr) {
    engine::log::Error("sim: no player prefab \"Player/Player\"");
    done_ = true;
    return;
  }
  engine::Node& cameraNode = app_->GetScene().CreateNode("Main Camera");
  cameraNode.SetTag("MainCamera");
  auto& camera = cameraNode.AddComponent<engine::render::Camera>();
  auto& follow = cameraNode.AddComponent<CameraCtrl>();
  follow.target = node;
  follow.y = 4.f;
  follow.z = -6.f;
  player_->mCamera = &camera;
  player_->isInf = options.inf;
  player_->Init(options.bot == Bot::Demo);
  node->AddComponent<SimPad>().player = engine::Ref<PlayerCtrl>(player_);
  bot_ = std::make_unique<Player>(options_, BotSeed(options.seed, run));
}

// Defined here because the unique_ptr members need App and Player as complete types, which the
// header only declares.
RunSession::~RunSession() = default;

bool RunSession::Frame() {
  if (done_) return false;
  PlayerCtrl& p = *player_;
  const int missesBefore = result_.misses;
  pressed_ = bot_->Think(p, engine::Time::TimeSinceStart(), result_);
  if (result_.misses != missesBefore) combo_ = 0;
  const float hpAfterPress = p.hp;  // the press itself is taken in the frame
  app_->Step(options_.dt);
  ++result_.frames;
  // Health lost in a frame without a wrong press is an enemy's hit.
  if (p.hp < hpAfterPress && result_.misses == missesBefore) {
    ++result_.hits;
    combo_ = 0;
  }
  if (p.curCubeNum != lastCubes_) {
    combo_ += p.curCubeNum - lastCubes_;
    lastCubes_ = p.curCubeNum;
    result_.bestCombo = std::max(result_.bestCombo, combo_);
  }
  // A fall ends the run, even when it came while the last step moved: a fallen player has
  // not won.
  if (p.hp <= 0.f) {
    // The revive offer is declined: the run fails.
    if (p.reviveCount != 0) p.ToDied();
    done_ = true;
  } else if (options_.inf ? p.curCubeNum >= options_.steps : (p.IsAtEnd() && !p.isHandlePlayer)) {
    result_.win = true;
    if (!options_.inf) p.OnWin();
    done_ = true;
  } else if (result_.frames >= maxFrames_) {
    result_.timeout = true;
    done_ = true;
  }
  result_.steps = p.curCubeNum;
  result_.seconds = engine::Time::TimeSinceStart();
  return !done_;
}

RunResult PlayRun(const Options& options, int run) {
  RunSession session(options, run);
  while (session.Frame()) {
  }
  return session.Result();
}

std::string ToJsonLine(const RunResult& r) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "{\"type\":\"%s\",\"level\":%d,\"result\":\"%s\",\"steps\":%d,\"misses\":%d,\"hits\":%d,"
                "\"best_combo\":%d,\"seconds\":%.3f,\"frames\":%lld}",
                TypeName(r.type), r.level, r.win ? "win" : (r.timeout ? "timeout" : "fail"), r.steps, r.misses, r.hits, r.bestCombo, r.seconds,
                static_cast<long long>(r.frames));
  return buf;
}

namespace {
// The level tables of `type` are there; otherwise says so in one line.
bool HaveTables(GameType type) {
  StartFresh(type);
  if (DataMgr::Instance().totalLevelCount > 0) return true;
  std::fprintf(stderr, "stepfight sim: no level tables for %s below the asset roots\n", TypeName(type));
  return false;
}
}  // namespace

int Run(const Options& options, std::ostream& out) {
  if (!HaveTables(options.type)) return 1;
  for (int i = 0; i < options.runs; ++i) out << ToJsonLine(PlayRun(options, i)) << '\n';
  out.flush();
  return 0;
}

int Sweep(const Options& options, const std::vector<float>& reactions, std::ostream& csv, std::ostream& out) {
  if (!HaveTables(options.type)) return 1;
  int levels = DataMgr::Instance().totalLevelCount;
  if (options.toLevel > 0) levels = std::min(levels, options.toLevel);
  csv << "level,reaction,runs,wins,win_rate\n";
  for (int level = 1; level <= levels; ++level) {
    for (float reaction : reactions) {
      Options o = options;
      o.level = level;
      o.reaction = reaction;
      o.bot = Bot::Human;
      o.inf = false;
      int wins = 0;
      // The seed depends on level and run index but not on reaction, so each reaction time is
      // tried against the same seeds and the win rates compare like with like.
      for (int i = 0; i < o.runs; ++i) wins += PlayRun(o, i).win ? 1 : 0;
      const double rate = o.runs > 0 ? static_cast<double>(wins) / o.runs : 0.0;
      char row[128];
      std::snprintf(row, sizeof row, "%d,%.3f,%d,%d,%.4f", level, static_cast<double>(reaction), o.runs, wins, rate);
      csv << row << '\n';
      char line[200];
      std::snprintf(line, sizeof line, "{\"type\":\"%s\",\"level\":%d,\"reaction\":%.3f,\"runs\":%d,\"wins\":%d,\"win_rate\":%.4f}",
                    TypeName(o.type), level, static_cast<double>(reaction), o.runs, wins, rate);
      out << line << '\n';
    }
  }
  csv.flush();
  out.flush();
  return 0;
}

}  // namespace stepfight::sim
