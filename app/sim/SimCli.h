/*
 * Turns command-line text into simulator options and chooses which kind of run to start.
 * AddCommand binds the flags to a CliArgs, so that object has to outlive the parse. RunCommand
 * then converts the type and bot texts, which CLI11 takes unchecked, calls Prepare and goes on to
 * the screens run, the plain runs or the sweep. The functions are inline because they are defined
 * in a header.
 */
#pragma once
// The "sim" subcommand of the program: its flags (CLI11, so only app/main.cpp includes this)
// and the run. Bad arguments are one line on stderr and exit code 2.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "app/sim/Sim.h"

namespace stepfight::sim {

struct CliArgs {
  std::string type = "RedeRuri";
  std::string bot = "perfect";
  Options options;
  bool sweep = false;
  std::string reactions = "0.15,0.2,0.25,0.3,0.35";
  std::string csv;
  bool verbose = false;
  bool screens = false;  // play through the real scene and screens (the autoplay bot)
};

inline CLI::App* AddCommand(CLI::App& cli, CliArgs& a) {
  CLI::App* sim = cli.add_subcommand("sim", "play runs headless and print one JSON line per run");
  sim->add_option("--type", a.type, "RedeRuri or ZuvoDoza");
  sim->add_option("--level", a.options.level, "level to play")->check(CLI::Range(1, 100000));
  sim->add_option("--runs", a.options.runs, "runs to play (per level and reaction with --sweep)")->check(CLI::Range(1, 100000000));
  sim->add_option("--seed", a.options.seed, "random seed");
  sim->add_option("--bot", a.bot, "perfect, human or demo");
  sim->add_option("--reaction", a.options.reaction, "human: median seconds before a press")->check(CLI::Range(0.001, 60.0));
  sim->add_option("--error", a.options.error, "human: probability of a wrong press")->check(CLI::Range(0.0, 1.0));
  sim->add_flag("--inf", a.options.inf, "infinite mode");
  sim->add_option("--steps", a.options.steps, "infinite mode: steps that count as a win")->check(CLI::Range(1, 100000000));
  sim->add_option("--dt", a.options.dt, "seconds per frame")->check(CLI::Range(0.0001, 1.0));
  sim->add_flag("--sweep", a.sweep, "every level for each --reactions value; win rates as CSV");
  // The check applies only to a value that was given, so the default 0 for all levels remains
  // possible though the range starts at 1.
  sim->add_option("--to-level", a.options.toLevel, "--sweep: last level (default: all)")->check(CLI::Range(1, 100000));
  sim->add_option("--reactions", a.reactions, "comma-separated reaction times for --sweep");
  sim->add_option("--csv", a.csv, "--sweep: CSV file (default: sweep-<type>.csv)");
  sim->add_flag("--verbose", a.verbose, "log lines on stderr");
  sim->add_flag("--screens", a.screens, "boot the scene and play through the screens by pointer presses");
  return sim;
}

inline int BadArguments(const std::string& what) {
  std::fprintf(stderr, "stepfight sim: %s\n", what.c_str());
  return 2;
}

inline int RunCommand(CliArgs& a) {
  const auto type = ParseType(a.type);
  if (!type) return BadArguments("--type must be RedeRuri or ZuvoDoza, not \"" + a.type + "\"");
  const auto bot = ParseBot(a.bot);
  if (!bot) return BadArguments("--bot must be perfect, human or demo, not \"" + a.bot + "\"");
  a.options.type = *type;
  a.options.bot = *bot;
  Prepare(a.verbose);
  // --sweep wins over --screens. The screens run takes only level, runs, reaction, dt and the
  // verbose flag; bot, seed, error and the infinite mode are not passed on.
  if (a.screens && !a.sweep) {
    stepfight::AutoplayOptions screens;
    screens.runs = a.options.runs;
    screens.reaction = static_cast<float>(a.options.reaction);
    screens.dt = static_cast<float>(a.options.dt);
    screens.screenLines = a.verbose;
    return stepfight::RunScreensSim(a.options.level, screens, std::cout);
  }
  if (!a.sweep) return Run(a.options, std::cout);

  std::vector<float> reactions;
  std::stringstream list(a.reactions);
  for (std::string item; std::getline(list, item, ',');) {
    try {
      std::size_t used = 0;
      const float r = std::stof(item, &used);
      // used is the count of characters read, so 0.3x (3 of 4) is rejected; !(r > 0) also catches
      // NaN. The throw shares the handler with stof's own failures, such as the empty item in
      // 0.2,,0.3.
      if (used != item.size() || !(r > 0.f)) throw std::invalid_argument(item);
      reactions.push_back(r);
    } catch (const std::exception&) {
      return BadArguments("--reactions: \"" + item + "\" is not a positive number");
    }
  }
  // An empty text yields no items at all, so the loop above cannot report it.
  if (reactions.empty()) return BadArguments("--reactions is empty");
  const std::string path = a.csv.empty() ? "sweep-" + a.type + ".csv" : a.csv;
  // Opened after the list was checked, because opening empties an existing file; a bad --reactions
  // value leaves earlier results alone.
  std::ofstream csv(path);
  if (!csv) return BadArguments("cannot write " + path);
  return Sweep(a.options, reactions, csv, std::cout);
}

}  // namespace stepfight::sim
