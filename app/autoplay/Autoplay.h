#pragma once
// The headless autoplay: boots the scene and plays through the real screens by pointer presses
// on their buttons. The bot reads the track ahead of the player, presses the right play button
// `reaction` seconds after a press becomes possible, takes or declines revives, and buys tools
// in the shop when it can afford them. It prints one JSON line per screen transition and one
// per finished run:
//   {"event":"screen","from":"MainView","to":"GameVIew","time":1.27,"level":1,"gold":0}
//   {"event":"run","run":1,"result":"win","levelBefore":1,"levelAfter":2,"goldBefore":0,
//    "goldAfter":37,"bestCombo":37,"time":41.5,"saved":true}
// ("saved" is false when the store could not write the run's progress; the program then ends
// with status 3.)
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/autoplay/GameHost.h"
#include "app/sim/Reflex.h"
#include "game/MapConfig.h"

namespace stepfight {

struct AutoplayOptions {
  int runs = 1;                // finished runs to play (each ends at a settlement)
  float reaction = 0.15f;      // game seconds between a press becoming possible and the press
  float dt = 1.f / 60.f;       // seconds per frame
  bool acceptRevive = true;    // pay for a revive when the gold allows
  bool buyTools = true;        // take tools in the shop (free from stock, else when affordable)
  float maxRunSeconds = 900.f; // a run that lasts longer is reported as stuck
  bool screenLines = true;     // print the screen-transition lines
  int winSteps = 0;            // infinite runs: steps that end the run as won (0: play to the fail)
  bool stats = false;          // RunAutoplay: the frame figures (FrameStats) as a last line
  std::function<bool()> stop;  // asked after each frame: true ends the run there, unfinished
};

struct RunSummary {
  int levelBefore = 0, levelAfter = 0;
  std::int64_t goldBefore = 0, goldAfter = 0;
  std::string result;  // "win", "fail" or "timeout"
  int bestCombo = 0;
  double seconds = 0.0;  // game time the run took
};

// The bot: one decision per frame, presses through the host.
class AutoplayBot {
 public:
  AutoplayBot(GameHost& host, const AutoplayOptions& options) : _host(host), _options(options) {}
  // Looks at the front screen and presses what the player would press, once the reaction time
  // has passed since the situation arose.
  void Act() { Act(_host.Shown()); }
  // The same, with the screens the host shows looked up since the last step.
  void Act(const GameHost::Screens& shown);
  // From now on the play buttons are pressed as `reflex` says (its delays and wrong presses)
  // instead of after the fixed reaction time: the simulator's player model.
  void UseReflex(const sim::Reflex& reflex) { _reflex = reflex; }

 private:
  // What the bot waits on: the kind of press, with the track's cube or a button's name when
  // the kind alone does not tell two situations apart.
  enum class Kind { None, Settlement, ReviveGold, ReviveSkip, Menu, ShopCell, ShopStart, Guide, PlayJump, PlayFight };
  // True once the situation has lasted the reaction time (a new one starts the wait).
  bool Ready(Kind kind, int number = 0, std::string_view name = {});
  void Shop(Prop_View& shop);
  void Play(GameVIew& view);

  GameHost& _host;
  AutoplayOptions _options;
  Kind _kind = Kind::None;
  int _number = 0;
  std::string _name;
  double _since = 0.0;
  double _delay = 0.0;  // how long the current situation must last before the press
  std::optional<sim::Reflex> _reflex;
};

// Plays `options.runs` runs on the real scene, writing the JSON lines to `out`. Returns 0, or
// 1 (with a line on the log) when the scene cannot be loaded or a run is stuck.
int RunAutoplay(const AutoplayOptions& options, std::ostream& out);

// The simulator's path through the screens, with the settings of a plain simulated run.
struct ScreensSimOptions {
  GameType type = GameType::RedeRuri;  // written into the scene's game configuration
  int level = 1;
  int runs = 1;
  std::uint64_t seed = 1;  // each run's game and bot seeds as the plain simulator makes them
  sim::ReflexSettings reflex;
  bool inf = false;  // infinite mode, won at `steps` steps
  int steps = 100;
  float dt = 1.f / 60.f;
  float maxSeconds = 1800.f;  // a run not over by then is reported as "timeout"
  bool screenLines = false;
  // A simulated player's session (sim --population): this device id and this preference store,
  // kept from session to session; the level goes on from where the store has it, the guides
  // show as to a new player, the bot revives with gold and takes tools when it can, and the
  // session ends at its last settlement (which has paid its gold).
  std::string player;
  std::filesystem::path playerStore;
  // Called once the session's store is ready and before anything else is set up (a recording
  // of the session starts there).
  std::function<void(const ScreensSimOptions&)> started;
  // Asked after each frame: true ends the session there, without a line for the unfinished run
  // (a replay that has diverged).
  std::function<bool()> stop;
  // Called once the last run is over, before the frames that wait for the reports at exit
  // (as many as the network takes).
  std::function<void()> finished;
};

// On a temporary preference store, `runs` runs, each entered straight into play (guides marked
// seen) and played by the bot to its settlement, whose "next" button reloads the scene for the
// following run (the level is set back before each one). Like the plain simulator, the bot
// takes no tools and declines the revive. One "run" line per run as RunAutoplay prints;
// screen lines only when options.screenLines. Returns 0, or 1 when the scene cannot be loaded.
int RunScreensSim(const ScreensSimOptions& options, std::ostream& out);

// The JSON lines: a screen transition (game time, level and gold now), and a finished run.
void ScreenLine(std::ostream& out, std::string_view from, std::string_view to);
void RunLine(std::ostream& out, int run, const RunSummary& summary);

// Plays one run from wherever the game stands to its settlement (after pressing through the
// menu or shop), or in infinite mode to options.winSteps steps; false when it does not finish
// within the options' time limit (the summary then holds the run as far as it went).
bool PlayOneRun(GameHost& host, AutoplayBot& bot, const AutoplayOptions& options, RunSummary& summary,
                std::ostream* out, std::string& front);

}  // namespace stepfight
