#pragma once
// The replay flags of the program (CLI11, so only app/main.cpp includes this): --record and
// --record-last for a session, and the "replay" subcommand.
#include <CLI/CLI.hpp>

#include <string>

#include "app/CliFlags.h"
#include "app/replay/Playback.h"

namespace stepfight::replay {

struct CliArgs {
  std::string record;         // --record FILE
  double recordLast = 0.0;    // --record-last N minutes (the window)
  PlaybackOptions playback;
};

inline CLI::App* AddCommand(CLI::App& cli, CliArgs& a) {
  cli.add_option("--record", a.record, "write a replay of the session to this file (window, headless autoplay, sim --screens)");
  AddCheckedOption(cli, "--record-last", a.recordLast, 0.1, 1440.0,
                   "window: keep the last N minutes in memory, written at exit and with F9 (to --record FILE, "
                   "else replay-last.sfr beside the preference store)");
  CLI::App* replay = cli.add_subcommand("replay", "play a replay file headless and check it against the recording");
  PlaybackOptions& o = a.playback;
  replay->add_option("file", o.file, "the replay file")->required();
  replay->add_flag("--window", o.window, "play it in the window at the recorded pace");
  AddCheckedOption(*replay, "--speed", o.speed, 0.01f, 100.f, "with --window: pace multiplier");
  AddCheckedOption(*replay, "--until", o.until, 1, 100'000'000, "stop after this frame");
  replay->add_option("--screenshot", o.screenshot, "save the last played frame as PNG");
  replay->add_flag("--allow-truncated", o.allowTruncated, "play a truncated file up to its last whole frame");
  return replay;
}

}  // namespace stepfight::replay
