#include "app/autoplay/Autoplay.h"

#include "app/FrameStats.h"

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/store/Prefs.h"
#include "game/UserData.h"
#include <filesystem>
#include <unistd.h>
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"
#include "screens/Revive_View.h"
#include "screens/Settlement_View.h"
#include "app/SdkBoot.h"

namespace stepfight {

namespace {

bool Visible(const engine::Ref<engine::Node>& n) { return n && n->ActiveInHierarchy(); }
template <class C>
bool Visible(const engine::Ref<C>& c) {
  return c && c->GetNode().ActiveInHierarchy();
}

void Line(std::ostream& out, const nlohmann::ordered_json& j) { out << j.dump() << '\n' << std::flush; }

}  // namespace

bool AutoplayBot::Ready(Kind kind, int number, std::string_view name) {
  const double now = engine::Time::TimeSinceStart();
  if (kind != _kind || number != _number || name != _name) {
    _kind = kind;
    _number = number;
    _name = name;
    _since = now;
    const bool play = kind == Kind::PlayJump || kind == Kind::PlayFight;
    _delay = play && _reflex ? _reflex->NextDelay() : _options.reaction;
  }
  return now - _since + 1e-6 >= _delay && !_host.Pressing();
}

void AutoplayBot::Act(const GameHost::Screens& shown) {
  if (_host.Pressing()) return;
  // Overlays are tested before the game view, because the game view can still be listed beneath a
  // settlement.
  if (Settlement_View* s = shown.settlement) {
    if (Ready(Kind::Settlement) && s->btn_next) _host.Press(s->btn_next->GetNode());
    return;
  }
  if (Revive_View* r = shown.revive) {
    // Gold equal to the cost is enough. Paying and skipping are separate kinds, so a switch
    // between them waits anew.
    const bool pay = _options.acceptRevive && DataMgr::Instance().userData.gold >= r->costGold();
    engine::ui::Button* choice = pay ? r->btnGold.Get() : r->btnSkip.Get();
    if (Ready(pay ? Kind::ReviveGold : Kind::ReviveSkip) && choice != nullptr) _host.Press(choice->GetNode());
    return;
  }
  if (shown.shop != nullptr) return Shop(*shown.shop);
  if (shown.game != nullptr) return Play(*shown.game);
  if (MainView* menu = _host.Menu()) {
    if (Visible(menu->black)) return;  // on its way into the level
    if (Ready(Kind::Menu) && menu->btnStart) _host.Press(menu->btnStart->GetNode());
    return;
  }
  _kind = Kind::None;
}

void AutoplayBot::Shop(Prop_View& shop) {
  // Take each shown tool that is free or affordable, one press per reaction time, then start.
  for (ToolItem* cell : {static_cast<ToolItem*>(shop.tool_shield.Get()), static_cast<ToolItem*>(shop.tool_run.Get())}) {
    if (cell == nullptr || !cell->GetNode().ActiveInHierarchy() || cell->IsUse || !cell->btn) continue;
    const bool free = cell->GetNum() > 0;
    const bool affordable = shop.CurGold() >= cell->GetPrice();
    const bool mustTap = Visible(shop.newUser);  // the first-visit hint holds the start button
    // The first-visit hint forces a tap even when buying is off or the tool is out of reach.
    if ((_options.buyTools && (free || affordable)) || mustTap) {
      if (Ready(Kind::ShopCell, 0, cell->TypeName())) _host.Press(cell->btn->GetNode());
      // Leave even when Ready said no: going on to the start button would ask for another choice
      // and keep restarting the clock.
      return;
    }
  }
  if (Ready(Kind::ShopStart) && shop.BtnStart) _host.Press(shop.BtnStart->GetNode());
}

void AutoplayBot::Play(GameVIew& view) {
  PlayerCtrl* player = _host.Player();
  if (player == nullptr) return;
  // A guide overlay waits for its own button, which sits over the play button.
  for (auto* guideButton : {view.btn_newUser_jump.Get(), view.btn_newUser_fight.Get()}) {
    if (guideButton != nullptr && guideButton->GetNode().ActiveInHierarchy() && guideButton->GetNode().Parent() &&
        guideButton->GetNode().Parent()->ActiveInHierarchy()) {
      if (Ready(Kind::Guide, 0, guideButton->GetNode().Name())) _host.Press(guideButton->GetNode());
      return;
    }
  }
  const bool first = !view.isStartGame;
  const bool canPress = first ? Visible(view.btn_fight) : (player->CanPlayGame() && !player->isHandlePlayer);
  if (!canPress) {
    _kind = Kind::None;
    return;
  }
  // The track ahead says which button: a cube with an enemy wants the fight button, a gap the
  // jump button (in the two-kick game, the turn of the track picks the kick).
  bool jump = player->CalCurInputType() == PlayerCtrl::InputType::Jump;
  if (!Ready(jump ? Kind::PlayJump : Kind::PlayFight, player->curCubeNum)) return;
  if (_reflex && _reflex->NextWrong()) jump = !jump;
  engine::ui::Button* button = jump ? view.btn_jump.Get() : view.btn_fight.Get();
  if (button == nullptr) return;
  // Press on the catcher the player controller tests for, so the press is taken at pointer-down.
  engine::Node* icon = button->GetNode().Find(jump ? "jumpicon" : "fighticon");
  _host.Press(icon != nullptr ? *icon : button->GetNode());
}

bool PlayOneRun(GameHost& host, AutoplayBot& bot, const AutoplayOptions& options, RunSummary& summary,
                std::ostream* out, std::string& front) {
  DataMgr& data = DataMgr::Instance();
  summary = RunSummary{};
  summary.levelBefore = data.userData.maxLevel;
  summary.goldBefore = data.userData.gold;
  const double start = engine::Time::TimeSinceStart();
  // The screens are looked up once a frame, after its step: the bot's presses change nothing
  // before the next step.
  GameHost::Screens shown = host.Shown();
  while (engine::Time::TimeSinceStart() - start < options.maxRunSeconds) {
    bot.Act(shown);
    host.Step();
    if (options.stop && options.stop()) break;
    shown = host.Shown();
    const PlayerCtrl* player = host.Player();
    if (options.winSteps > 0 && player != nullptr && player->isInf && player->hp > 0.f &&
        player->curCubeNum >= options.winSteps) {
      summary.levelAfter = data.userData.maxLevel;
      summary.goldAfter = data.userData.gold;
      summary.result = "win";
      summary.bestCombo = shown.game != nullptr ? shown.game->maxScore : 0;
      summary.seconds = engine::Time::TimeSinceStart() - start;
      return true;
    }
    const std::string_view now = host.FrontOf(shown);
    if (now != front) {
      if (out != nullptr && options.screenLines && !now.empty()) ScreenLine(*out, front, now);
      if (!now.empty()) front = now;
      if (now == "Settlement_View") {
        summary.levelAfter = data.userData.maxLevel;
        summary.goldAfter = data.userData.gold;
        summary.result = data.gameResult == GameResult::Win ? "win" : "fail";
        summary.bestCombo = shown.game != nullptr ? shown.game->maxScore : shown.settlement->goldNum;
        summary.seconds = engine::Time::TimeSinceStart() - start;
        return true;
      }
    }
  }
  // Not over in time: the summary holds the run as far as it went.
  summary.levelAfter = data.userData.maxLevel;
  summary.goldAfter = data.userData.gold;
  summary.bestCombo = shown.game != nullptr ? shown.game->maxScore : 0;
  summary.seconds = engine::Time::TimeSinceStart() - start;
  return false;
}

void ScreenLine(std::ostream& out, std::string_view from, std::string_view to) {
  const DataMgr& data = DataMgr::Instance();
  nlohmann::ordered_json j;
  j["event"] = "screen";
  j["from"] = from.empty() ? "none" : std::string(from);
  j["to"] = std::string(to);
  j["time"] = engine::Time::TimeSinceStart();
  j["level"] = data.userData.maxLevel;
  j["gold"] = data.userData.gold;
  Line(out, j);
}

void RunLine(std::ostream& out, int run, const RunSummary& summary) {
  nlohmann::ordered_json j;
  j["event"] = "run";
  j["run"] = run;
  j["result"] = summary.result;
  j["levelBefore"] = summary.levelBefore;
  j["levelAfter"] = summary.levelAfter;
  j["goldBefore"] = summary.goldBefore;
  j["goldAfter"] = summary.goldAfter;
  j["bestCombo"] = summary.bestCombo;
  j["time"] = summary.seconds;
  // The run's progress is on disk (false when a write failed: the game goes on from memory).
  j["saved"] = engine::Prefs::Flush();
  Line(out, j);
}

namespace {

// An asset root holding the scene's game configuration with `type` as its game type, searched
// before the others; removed with the object.
class TypeRoot {
 public:
  explicit TypeRoot(GameType type) {
    const auto text = engine::Resources::LoadText(GameCfg::kDefaultPath);
    nlohmann::ordered_json cfg = text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
    if (!cfg.is_object()) return;  // the scene's own (missing or broken) configuration is reported by the game
    cfg["gameType"] = static_cast<int>(type);
    _dir = std::filesystem::temp_directory_path() / ("stepfight-sim-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir / "Config");
    std::ofstream(_dir / (std::string(GameCfg::kDefaultPath) + ".json")) << cfg.dump(2);
    _previous = engine::Resources::Roots();
    std::vector<std::filesystem::path> roots{_dir};
    roots.insert(roots.end(), _previous.begin(), _previous.end());
    engine::Resources::SetRoots(roots);
  }
  ~TypeRoot() {
    if (_dir.empty()) return;
    engine::Resources::SetRoots(_previous);
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  TypeRoot(const TypeRoot&) = delete;
  TypeRoot& operator=(const TypeRoot&) = delete;

 private:
  std::filesystem::path _dir;
  std::vector<std::filesystem::path> _previous;
};

}  // namespace

namespace {

// The machine's device facts with a simulated player's device id.
class PlayerDevice : public engine::DesktopDeviceFacts {
 public:
  explicit PlayerDevice(std::string id) : _id(std::move(id)) {}
  std::string UniqueIdentifier() const override { return _id; }

 private:
  std::string _id;
};

}  // namespace

int RunScreensSim(const ScreensSimOptions& o, std::ostream& out) {
  const bool player = !o.player.empty();
  const std::filesystem::path store =
      player ? o.playerStore
             : std::filesystem::temp_directory_path() / ("stepfight-sim-" + std::to_string(::getpid()) + ".db");
  engine::Prefs::Open(store);
  if (player) {
    engine::Device::SetFacts(std::make_shared<PlayerDevice>(o.player));
  } else {
    engine::Prefs::DeleteAll();
    for (const char* key : {PrefKeys::NewUser_Fight, PrefKeys::NewUser_Jump, PrefKeys::NewUser_Tools})
      engine::Prefs::SetInt(key, 1);
    engine::Prefs::SetInt(PrefKeys::MaxLevel, o.level);
  }
  if (o.started) o.started(o);
  int code = 0;
  {
    TypeRoot typeRoot(o.type);
    // The level tables follow the game type: the configuration's, read as the scene will.
    if (auto cfg = GameCfg::Load()) MapConfig::UpdateByGameCfg(*cfg);
    DataMgr& data = DataMgr::Instance();
    data.Init();
    data.isShowMainView = false;
    data.isInf = o.inf;
    AutoplayOptions options;
    options.runs = o.runs;
    options.dt = o.dt;
    options.reaction = o.reflex.reaction;
    options.acceptRevive = player;
    options.buyTools = player;
    options.maxRunSeconds = o.maxSeconds;
    options.screenLines = o.screenLines;
    options.winSteps = o.inf ? o.steps : 0;
    options.stop = o.stop;
    const int type = static_cast<int>(o.type);
    // Each run's game seed is set before the scene that plays it loads.
    engine::Random::Seed(sim::RunSeed(o.seed, 0, o.level, type));
    GameHost host(o.dt);
    if (!host.Boot()) {
      engine::log::Error("sim: the scene \"Level\" cannot be loaded");
      code = 1;
    } else {
      AutoplayBot bot(host, options);
      std::string front;
      for (int run = 1; run <= o.runs; ++run) {
        bot.UseReflex(sim::Reflex(o.reflex, sim::BotSeed(o.seed, run - 1)));
        RunSummary summary;
        const bool over = PlayOneRun(host, bot, options, summary, o.screenLines ? &out : nullptr, front);
        if (o.stop && o.stop()) break;
        if (!over) {
          summary.result = "timeout";
          summary.seconds = o.maxSeconds;
        }
        RunLine(out, run, summary);
        if (player) {
          // The player goes on from the settlement, as the game has it; a run that did not end
          // is left (reported as abandoned when its scene goes).
          engine::Random::Seed(sim::RunSeed(o.seed, run, data.userData.maxLevel, type));
          if (!over) data.RestartGame();
          continue;
        }
        // The same level again: back to it before the scene reloads for the next run.
        data.userData.maxLevel = o.level;
        data.userData.SaveLevel();
        engine::Random::Seed(sim::RunSeed(o.seed, run, o.level, type));
        if (summary.result != "fail" && (o.inf || !over)) data.RestartGame();  // no settlement to press
      }
    }
    if (o.finished) o.finished();
    QuitGame(host.App());
  }
  engine::Prefs::Close();
  if (player) return code;
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix, ec);
  return code;
}

int RunAutoplay(const AutoplayOptions& options, std::ostream& out) {
  GameHost host(options.dt);
  if (!host.Boot()) {
    engine::log::Error("autoplay: the scene \"Level\" cannot be loaded");
    QuitGame(host.App());
    return 1;
  }
  AutoplayBot bot(host, options);
  FrameStats stats;
  if (options.stats) host.App().OnRender([&stats] { stats.Tick(); });
  std::string front;
  int code = 0;
  for (int run = 1; run <= options.runs; ++run) {
    RunSummary summary;
    if (!PlayOneRun(host, bot, options, summary, &out, front)) {
      engine::log::Error("autoplay: run " + std::to_string(run) + " did not reach a settlement within " +
                         std::to_string(static_cast<int>(options.maxRunSeconds)) + " s");
      code = 1;
      break;
    }
    RunLine(out, run, summary);
  }
  if (options.stats) out << stats.JsonLine("headless") << std::endl;
  // The last run's analytics reports go out, or are kept for the next start.
  QuitGame(host.App());
  return code;
}

}  // namespace stepfight
