/*
 * Turns a command line into one of four kinds of work: plain runs, a sweep over levels and
 * reaction times, runs through the real screens, or a simulated population. AddCommand binds the
 * flags to a CliArgs, which carries the state from then on. After the parse, RunCommand first has
 * CheckArguments pick the mode, convert the text values and refuse flags that the mode would
 * ignore, judged by one table. Only when that returns 0 does it start the chosen work. The CliArgs
 * must outlive the parse and the run, since the options write into it.
 */
#pragma once
// The "sim" subcommand of the program: its flags (CLI11, so only app/main.cpp includes this)
// and the run. Bad arguments are one line on stderr and exit code 2.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CliFlags.h"
#include "app/autoplay/Autoplay.h"
#include "app/sim/Population.h"
#include "app/sim/Sim.h"
#include "engine/core/Resources.h"

namespace stepfight::sim {

// Type and bot stay text until CheckArguments converts them into options.type and options.bot, so
// those two enum fields hold just their defaults before that call.
struct CliArgs {
  std::string type = "RedeRuri";
  std::string bot = "perfect";
  Options options;
  bool sweep = false;
  std::string reactions = "0.15,0.2,0.25,0.3,0.35";
  std::vector<float> reactionTimes;  // --reactions, once checked
  std::string csv;
  bool verbose = false;
  bool screens = false;  // play through the real scene and screens (the autoplay bot)
  // A simulated population (see Population.h); 0: none.
  int population = 0;
  // The flags fill only the population's own settings here; RunCommand copies the shared ones
  // (seed, spread, error, type, frame time, time limit) over from options.
  PopulationOptions people;
  // Kept to tell a given --runs from the default, because the population falls back to another
  // count than options.runs does.
  CLI::Option* runsOption = nullptr;
  // One session of one simulated player (what --population runs for each session).
  std::string player;
  std::string playerStore;
  // --record: starts the recording of a session through the screens (empty: none).
  std::function<void(const ScreensSimOptions&)> record;
  CLI::App* command = nullptr;  // the subcommand, for which flags were given
  bool recordGiven = false;     // --record before the subcommand (the program's own flag)
};

// What a "sim" command line chose: one mode, and what the flags of a mode depend on.
enum SimMode : unsigned {
  // One bit per mode, so that a table row can hold a set of them. FlagOutOfMode walks the bits
  // from kPlainRuns to kPopulationMode by shifting: the values must stay consecutive, and a mode
  // added after the last one needs that loop's bound moved.
  kPlainRuns = 1u << 0,
  kSweepMode = 1u << 1,
  kScreensMode = 1u << 2,
  kPopulationMode = 1u << 3,
  kEveryMode = kPlainRuns | kSweepMode | kScreensMode | kPopulationMode,
};
// A separate bit set from SimMode although the values overlap; the two must not be mixed in one
// mask. Here too FlagOutOfMode shifts from the first bit to kPlayer.
enum SimNeed : unsigned {
  kNoNeed = 0,
  kHumanBot = 1u << 0,  // --bot human (the sweep and the population always play it)
  kInfinite = 1u << 1,  // --inf
  kDevserver = 1u << 2,
  kPlayer = 1u << 3,
};

// Which flag belongs to which mode: a flag given to a mode it is not in (or without what it
// needs) would be ignored, so it is refused. Flags not listed apply to every mode.
struct SimFlagUse {
  // Compared as text with "--" plus the option's first long name, so it must be spelled as in
  // AddCommand; a row with another spelling would never match and its flag would pass in every
  // mode.
  const char* flag;
  unsigned modes;
  unsigned needs = kNoNeed;
};
// Example: --ca-file passes only in population mode and only together with --devserver, while
// --steps passes in plain runs or --screens once --inf is given.
inline constexpr SimFlagUse kSimFlagUses[] = {
    {"--level", kPlainRuns | kScreensMode},
    {"--bot", kPlainRuns | kSweepMode | kScreensMode},
    {"--reaction", kPlainRuns | kScreensMode, kHumanBot},
    {"--spread", kEveryMode, kHumanBot},
    {"--error", kEveryMode, kHumanBot},
    {"--inf", kPlainRuns | kScreensMode},
    {"--steps", kPlainRuns | kScreensMode, kInfinite},
    {"--to-level", kSweepMode},
    {"--reactions", kSweepMode},
    {"--csv", kSweepMode},
    {"--sessions", kPopulationMode},
    {"--reaction-mean", kPopulationMode},
    {"--reaction-sd", kPopulationMode},
    {"--jobs", kPopulationMode},
    {"--devserver", kPopulationMode},
    {"--ca-file", kPopulationMode, kDevserver},
    {"--record", kScreensMode},
    {"--player", kScreensMode},
    {"--player-store", kScreensMode, kPlayer},
};

// Expects a single bit, not a set. The default branch stands for kPopulationMode, so a new mode
// needs its own case or it is reported under the wrong name.
inline std::string SimModeName(unsigned mode) {
  switch (mode) {
    case kPlainRuns: return "plain runs";
    case kSweepMode: return "--sweep";
    case kScreensMode: return "--screens";
    default: return "--population";
  }
}

inline std::string SimNeedName(unsigned need) {
  switch (need) {
    case kHumanBot: return "--bot human";
    case kInfinite: return "--inf";
    case kDevserver: return "--devserver";
    default: return "--player";
  }
}

// The refusal for `flag` given in `mode` with `have` (what SimNeed the command line has), or ""
// when it applies.
inline std::string FlagOutOfMode(const std::string& flag, unsigned mode, unsigned have) {
  // The mode is tested before the needs, so a flag that fails both is refused for its mode. A flag
  // without a row falls through to the empty string, which means accepted.
  for (const SimFlagUse& use : kSimFlagUses) {
    if (flag != use.flag) continue;
    if ((use.modes & mode) == 0) {
      std::vector<std::string> modes;
      for (unsigned m = kPlainRuns; m <= kPopulationMode; m <<= 1)
        if ((use.modes & m) != 0) modes.push_back(SimModeName(m));
      std::string text = modes.front();
      // Joins with commas and a final "or". For --bot in population mode the list has three names:
      // i = 1 adds ", --sweep", i = 2 adds " or --screens", giving "--bot goes with plain runs,
      // --sweep or --screens, not --population".
      for (std::size_t i = 1; i < modes.size(); ++i) text += (i + 1 < modes.size() ? ", " : " or ") + modes[i];
      return flag + " goes with " + text + ", not " + SimModeName(mode);
    }
    for (unsigned n = kHumanBot; n <= kPlayer; n <<= 1) {
      if ((use.needs & n) != 0 && (have & n) == 0) return flag + " goes with " + SimNeedName(n);
    }
  }
  return "";
}

// Reaction times for --sweep accept what --reaction accepts.
inline constexpr float kMinReaction = 0.001f, kMaxReaction = 60.f;

// CLI11 writes parsed values straight into the fields bound here, so the defaults in CliArgs and
// Options hold for flags that are not given. --record is not added here; CheckArguments learns of
// it from the subcommand's options or from recordGiven.
inline CLI::App* AddCommand(CLI::App& cli, CliArgs& a) {
  CLI::App* sim = cli.add_subcommand("sim", "play runs headless and print one JSON line per run");
  Options& o = a.options;
  sim->add_option("--type", a.type, "RedeRuri or ZuvoDoza");
  AddCheckedOption(*sim, "--level", o.level, 1, 100000, "level to play");
  a.runsOption = AddCheckedOption(*sim, "--runs", o.runs, 1, 100000000,
                                  "runs to play (per level and reaction with --sweep; per session with --population, "
                                  "default 5)");
  AddCheckedOption<std::uint64_t>(*sim, "--seed", o.seed, 0, 9223372036854775807ull, "random seed");
  sim->add_option("--bot", a.bot, "perfect, human or demo (demo: not with --screens)");
  AddCheckedOption(*sim, "--reaction", o.reaction, kMinReaction, kMaxReaction, "human: median seconds before a press");
  AddCheckedOption(*sim, "--spread", o.spread, 0.f, 2.f, "human: log-normal spread of the reaction times (0: always the median)");
  AddCheckedOption(*sim, "--error", o.error, 0.f, 1.f, "human: probability of a wrong press");
  sim->add_flag("--inf", o.inf, "infinite mode");
  AddCheckedOption(*sim, "--steps", o.steps, 1, 100000000, "infinite mode: steps that count as a win");
  AddCheckedOption(*sim, "--dt", o.dt, 0.0001f, 1.f, "seconds per frame");
  AddCheckedOption(*sim, "--max-seconds", o.maxSeconds, 1.f, 86400.f,
                   "game seconds after which a run ends as \"timeout\"");
  sim->add_flag("--sweep", a.sweep, "every level for each --reactions value; win rates as CSV");
  // The minimum of 1 keeps 0 for "not given", which the sweep reads as every level.
  AddCheckedOption(*sim, "--to-level", o.toLevel, 1, 100000, "--sweep: last level (default: all)");
  sim->add_option("--reactions", a.reactions,
                  "comma-separated reaction times for --sweep (each " + Shown(kMinReaction) + " to " +
                      Shown(kMaxReaction) + ")");
  sim->add_option("--csv", a.csv, "--sweep: CSV file (default: sweep-<type>.csv)");
  sim->add_flag("--verbose", a.verbose, "log lines on stderr (with --screens: screen lines too)");
  sim->add_flag("--screens", a.screens, "boot the scene and play through the screens by pointer presses");
  PopulationOptions& p = a.people;
  AddCheckedOption(*sim, "--population", a.population, 1, 1000000,
                   "simulated players, each with its own device id, through the screens and the SDK");
  AddCheckedOption(*sim, "--sessions", p.sessions, 1, 10000, "--population: sessions each player plays");
  AddCheckedOption(*sim, "--reaction-mean", p.reactionMean, kMinReaction, kMaxReaction,
                   "--population: mean of the players' reaction times (seconds)");
  AddCheckedOption(*sim, "--reaction-sd", p.reactionSd, 0.f, kMaxReaction,
                   "--population: standard deviation of the players' reaction times (seconds)");
  AddCheckedOption(*sim, "--jobs", p.jobs, 1, 1024, "--population: players' sessions run at once (processes)");
  sim->add_option("--devserver", p.devserver,
                  "--population: a dev server's address (e.g. https://127.0.0.1:8443); every service under it");
  sim->add_option("--ca-file", p.caFile, "--population: the authority to trust for --devserver (its ca.pem)");
  sim->add_option("--player", a.player, "--screens: play one session as this simulated player's device id")
      ->group("");  // what --population runs; not for a person
  sim->add_option("--player-store", a.playerStore, "--player: the player's preference store")->group("");
  a.command = sim;
  return sim;
}

// Returns the exit code so that a check can report and leave in one statement.
inline int BadArguments(const std::string& what) {
  std::fprintf(stderr, "stepfight sim: %s\n", what.c_str());
  return 2;
}

// Checks the command line as a whole (the values are checked as they are parsed): returns 0,
// or 2 after one line on stderr. Nothing has started yet (no file is written).
inline int CheckArguments(CliArgs& a) {
  const auto type = ParseType(a.type);
  if (!type) return BadArguments("--type must be RedeRuri or ZuvoDoza, not \"" + a.type + "\"");
  const auto bot = ParseBot(a.bot);
  if (!bot) return BadArguments("--bot must be perfect, human or demo, not \"" + a.bot + "\"");
  a.options.type = *type;
  a.options.bot = *bot;
  if (a.screens && a.sweep) return BadArguments("--screens plays runs one by one; --sweep runs without screens");
  if (a.population > 0 && (a.screens || a.sweep))
    return BadArguments("--population runs its players through the screens itself; no --screens or --sweep");
  // The conflicting pairs were refused above, so at most one of the three conditions holds and
  // their order does not matter.
  const unsigned mode = a.population > 0 ? kPopulationMode : a.screens ? kScreensMode : a.sweep ? kSweepMode : kPlainRuns;
  // The sweep and the population count as human whatever --bot says, so "--sweep --spread 0.3"
  // passes, while "--reaction 0.2" in plain runs is refused unless --bot human is there too.
  const bool human = a.options.bot == Bot::Human || mode == kSweepMode || mode == kPopulationMode;
  const unsigned have = (human ? kHumanBot : 0u) | (a.options.inf ? kInfinite : 0u) |
                        (a.people.devserver.empty() ? 0u : kDevserver) | (a.player.empty() ? 0u : kPlayer);
  bool recording = false, botGiven = false;
  if (a.command != nullptr) {
    for (const CLI::Option* option : a.command->get_options()) {
      // Looks at given flags only: a default value must not get a command line refused. Options
      // without a long name cannot be in the table.
      if (option->count() == 0 || option->get_lnames().empty()) continue;
      const std::string flag = "--" + option->get_lnames().front();
      if (const std::string refused = FlagOutOfMode(flag, mode, have); !refused.empty()) return BadArguments(refused);
      recording = recording || flag == "--record";
      botGiven = botGiven || flag == "--bot";
    }
  }
  // A --record given before the subcommand is not among its options, so it goes through the same
  // table here; the test on recording avoids checking it twice.
  if (a.recordGiven && !recording) {
    if (const std::string refused = FlagOutOfMode("--record", mode, have); !refused.empty()) return BadArguments(refused);
    recording = true;
  }
  // Needs botGiven because options.bot defaults to perfect: a plain --sweep must pass, and just an
  // explicit other bot is refused.
  if (a.sweep && botGiven && a.options.bot != Bot::Human) return BadArguments("--sweep plays the human bot, not --bot " + a.bot);
  if (a.screens && a.options.bot == Bot::Demo) return BadArguments("--screens has no demo mode; use --bot perfect or human");
  if (recording && !a.player.empty()) return BadArguments("--record records a session of its own, not one of --player");
  // The table has already refused a --player flag outside --screens, so what can still be lacking
  // here is the store.
  if (!a.player.empty() && a.playerStore.empty())
    return BadArguments("--player plays a session through the screens: it needs --screens and --player-store");
  const PopulationOptions& p = a.people;
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (!p.devserver.empty() && p.devserver.rfind("http://", 0) != 0 && p.devserver.rfind("https://", 0) != 0)
    return BadArguments("--devserver must be an http:// or https:// address, not \"" + p.devserver + "\"");
  if (!p.caFile.empty() && !std::filesystem::is_regular_file(p.caFile))
    return BadArguments("--ca-file " + p.caFile + " is not a readable file");
  if (a.sweep) {
    // Cleared first so that checking the same CliArgs again does not append the list twice.
    a.reactionTimes.clear();
    std::stringstream list(a.reactions);
    for (std::string item; std::getline(list, item, ',');) {
      std::string error;
      const auto r = ParseRealFlag("--reactions", item, kMinReaction, kMaxReaction, error);
      if (!r) return BadArguments(error);
      a.reactionTimes.push_back(static_cast<float>(*r));
    }
    // Reached with no items when the text is empty, since getline then yields nothing; without
    // this the sweep would have no reaction time to play.
    if (a.reactionTimes.empty()) return BadArguments("--reactions is empty");
  }
  return 0;
}

// Runs the command that CheckArguments took.
inline int RunCommand(CliArgs& a) {
  // More than a check: it also fills the type, bot and reaction times that the code below reads.
  if (const int code = CheckArguments(a); code != 0) return code;
  if (a.population > 0) {
    PopulationOptions p = a.people;
    p.players = a.population;
    // options.runs is 1 when --runs is absent, so the option's count decides: no flag gives 5 runs
    // per session, "--runs 1" gives 1.
    p.runsPerSession = a.runsOption != nullptr && a.runsOption->count() > 0 ? a.options.runs : 5;
    p.spread = a.options.spread;
    p.error = a.options.error;
    p.seed = a.options.seed;
    p.type = a.type;
    p.dt = a.options.dt;
    p.maxSeconds = a.options.maxSeconds;
    p.verbose = a.verbose;
    std::error_code ec;
    // The sessions run as processes of this same program, so its path is needed; /proc/self/exe is
    // the Linux link to it. This branch returns before Prepare, which serves runs played in this
    // process.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return BadArguments("cannot find this program to run the players' sessions: " + ec.message());
    return RunPopulation(p, self, engine::Resources::Roots(), std::cout);
  }
  Prepare(a.verbose);
  if (a.screens) {
    stepfight::ScreensSimOptions screens;
    screens.type = a.options.type;
    screens.level = a.options.level;
    screens.runs = a.options.runs;
    screens.seed = a.options.seed;
    screens.reflex = ReflexOf(a.options);
    screens.inf = a.options.inf;
    screens.steps = a.options.steps;
    screens.dt = a.options.dt;
    screens.maxSeconds = a.options.maxSeconds;
    screens.screenLines = a.verbose;
    screens.player = a.player;
    screens.playerStore = a.playerStore;
    screens.started = a.record;
    return stepfight::RunScreensSim(screens, std::cout);
  }
  if (!a.sweep) return Run(a.options, std::cout);
  // Without --csv the name comes from the type, such as sweep-RedeRuri.csv. The file is opened,
  // and an existing one emptied, before the first run, so an unwritable path ends the command
  // before any level is played.
  const std::string path = a.csv.empty() ? "sweep-" + a.type + ".csv" : a.csv;
  std::ofstream csv(path);
  if (!csv) return BadArguments("cannot write " + path);
  return Sweep(a.options, a.reactionTimes, csv, std::cout);
}

}  // namespace stepfight::sim
