// Program entry: command-line flags, then the front end. Until the game lands, the
// headless runner plays a small engine demo and prints what happened.
#include "app/CliFlags.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/AccountConsole.h"
#include "app/ContentCheck.h"
#include "app/HeadlessDemo.h"
#include "app/Startup.h"
#include "app/StartScene.h"
#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/DesktopRun.h"
#include "app/sim/SimCli.h"
#include "app/replay/ReplayCli.h"
#include "app/replay/Session.h"
#include "app/RagdollDemo.h"
#include "engine/core/Log.h"
#include "engine/device/Companions.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/core/Resources.h"
#include "engine/store/Prefs.h"
#include "screens/ScreenTypes.h"
#include "sdk/account/Encrypter.h"

namespace {
// The program's status once the store has been flushed: a run whose progress could not be saved
// ends with 3 (the cause was said once on the log); another failure keeps its own status.
int AfterSaving(int code) {
  const bool saved = engine::Prefs::FlushIfOpen();
  return code == 0 && !saved ? 3 : code;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Stepfight"};
  std::string prefsFile;
  std::string assetRoots;
  int frames = 180;
  float dt = 1.f / 60.f;
  cli.add_option("--prefs", prefsFile, "preference store file (default: $SF_PREFS or the user's data folder)");
  cli.add_option("--assets", assetRoots, "asset roots, ':'-separated (default: $SF_ASSETS, else the installed or built assets)");
  stepfight::AddCheckedOption(cli, "--frames", frames, 1, 10'000'000, "frames to run headless");
  stepfight::AddCheckedOption(cli, "--dt", dt, 0.0001f, 1.f, "seconds per headless frame");
  stepfight::AccountConsoleOptions account;
  CLI::App* accountCommand = cli.add_subcommand("account", "try the account system against an account server")
                                 ->footer(stepfight::AccountConsoleUsage());
  accountCommand->add_option("--server", account.server, stepfight::AccountServerHelp());
  accountCommand->add_option("--ca-file", account.caFile, stepfight::AccountCaFileHelp());
  accountCommand->add_flag("--verbose", account.verbose, "the SDK's verbose log lines");
  accountCommand->prefix_command();
  // The window (when a display is there): see README "Playing in a window".
  bool headless = false;
  stepfight::desktop::RunOptions window;
  // The window's theme set, chosen in its settings file, is checked as the base content is below.
  window.checkThemedContent = [](const std::string& theme) {
    return stepfight::CheckContent("theme set \"" + theme + "\": ");
  };
  std::string size;
  cli.add_flag("--headless", headless, "run without a window even when a display is there");
  cli.add_flag("--fullscreen", window.window.fullscreen, "open the window fullscreen (F11 switches)");
  const std::string sides = "each side 1 to " + std::to_string(stepfight::desktop::kMaxWindowSide);
  cli.add_option("--size", size, "window size WxH in screen points, default 540x960 (" + sides + ")")
      ->check([sides](const std::string& v) {
        return stepfight::desktop::ParseSize(v) ? std::string() : "expected WxH, e.g. 540x960 (accepted: " + sides + ")";
      });
  cli.add_option("--screenshot", window.screenshot, "save the window's last frame to this PNG (use with --frames)");
  bool watchBot = false;
  cli.add_flag("--autoplay", watchBot, "in the window, the headless bot plays (see --reaction)");
  bool stats = false;
  cli.add_flag("--stats", stats, "at exit, frame figures as a JSON line on stdout (frame-time percentiles, fps, draw calls)");
  stepfight::RagdollDemoOptions ragdoll;
  CLI::App* ragdollCmd = cli.add_subcommand("ragdoll", "the active ragdoll: stands, follows its animation, is pushed over");
  stepfight::AddCheckedOption(*ragdollCmd, "--seconds", ragdoll.seconds, 0.001f, 3600.f, "game seconds to run");
  stepfight::AddCheckedOption(*ragdollCmd, "--dt", ragdoll.dt, 0.0001f, 1.f, "seconds per frame");
  stepfight::AddCheckedOption(*ragdollCmd, "--push-at", ragdoll.pushAt, 0.f, 3600.f, "game second of the death push");
  ragdollCmd->add_flag("--window", ragdoll.window, "draw it in a window");
  ragdollCmd->add_option("--screenshot", ragdoll.screenshot, "with --window: save the last frame as PNG");
  // Headless: the autoplay bot plays the real game (JSON lines on stdout; README "Headless autoplay").
  stepfight::AutoplayOptions autoplay;
  auto* runsOpt = stepfight::AddCheckedOption(cli, "--runs", autoplay.runs, 1, 1'000'000, "runs the headless bot plays");
  stepfight::AddCheckedOption(cli, "--reaction", autoplay.reaction, 0.f, 60.f, "headless bot reaction time in seconds");
  stepfight::sim::CliArgs simArgs;
  CLI::App* simCmd = stepfight::sim::AddCommand(cli, simArgs);
  stepfight::replay::CliArgs replayArgs;
  CLI::App* replayCmd = stepfight::replay::AddCommand(cli, replayArgs);
  simCmd->add_option("--record", replayArgs.record, "--screens: write a replay of the session to this file");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (simCmd->parsed() && e.get_exit_code() != 0) return stepfight::sim::BadArguments(e.what());
    if (e.get_exit_code() == 0) return cli.exit(e);  // --help and the like
    std::cerr << "stepfight: " << e.what() << std::endl;
    return 2;
  } catch (const stepfight::FlagError& e) {
    if (simCmd->parsed()) return stepfight::sim::BadArguments(e.what());
    std::cerr << "stepfight: " << e.what() << std::endl;
    return 2;
  }

  // The simulator's command line as a whole, before anything is opened or written.
  if (simCmd->parsed()) {
    simArgs.recordGiven = !replayArgs.record.empty();
    if (const int code = stepfight::sim::CheckArguments(simArgs); code != 0) return code;
  }
  if (!prefsFile.empty()) engine::Prefs::Open(prefsFile);
  // Asset roots: the flag, else $SF_ASSETS, else found from where the program is.
  if (!assetRoots.empty()) {
    engine::Resources::SetRoots(engine::Resources::SplitRoots(assetRoots));
  } else if (const char* env = std::getenv("SF_ASSETS"); !env || !*env) {
    engine::Resources::SetRoots(stepfight::DefaultAssetRoots(stepfight::ExecutableDir()));
  }
  // Layouts and scenes name these component types, so they are known before anything loads.
  RegisterScreenTypes();
  stepfight::RegisterGameTypes();  // the gameplay types the scene names, too
  // The desktop stands in for the phone's runtime and the maker's helper classes.
  using com::qarn::sdk::Encrypter;
  engine::RegisterDesktopRuntime();
  engine::RegisterDesktopCompanions(Encrypter::FormatByte(Encrypter::ENCRYPT_KEY),
                                    Encrypter::FormatByte(Encrypter::ENORYPT_KEY));
  // The game and the account console keep the player's store at the default place, if no other.
  if (prefsFile.empty() && !simCmd->parsed() && !*ragdollCmd && !*replayCmd) {
    std::string why;
    if (engine::Prefs::DefaultFile(&why).empty()) return stepfight::CannotStart(why);
  }
  // Every mode but the account console plays the game's content, so it is checked first.
  if (!*accountCommand) {
    if (const int code = stepfight::CheckGameAssets(); code != 0) return code;
    if (const int code = stepfight::CheckContent(); code != 0) return code;
  }
  if (*replayCmd) return stepfight::replay::RunReplay(replayArgs.playback, std::cout);
  // A session to record: the file must be writable before anything starts.
  std::filesystem::path recordFile = replayArgs.record;
  if (recordFile.empty() && replayArgs.recordLast > 0.0 && !simCmd->parsed())
    recordFile = stepfight::replay::KeptFileBeside(engine::Prefs::Store().File());
  if (!recordFile.empty() && !std::ofstream(recordFile, std::ios::app))
    return stepfight::CannotStart("cannot write the replay file " + recordFile.string());
  std::unique_ptr<stepfight::replay::Recorder> recorder;
  auto record = [&](const std::string& mode, nlohmann::ordered_json settings) {
    if (recordFile.empty()) return;
    settings["argv"] = std::vector<std::string>(argv, argv + argc);
    const double keep = mode == "sim" ? 0.0 : replayArgs.recordLast;  // the kept minutes are the window's
    recorder = stepfight::replay::StartRecording(mode, recordFile, keep, std::move(settings));
  };
  if (simCmd->parsed()) {
    if (!recordFile.empty())
      simArgs.record = [&](const stepfight::ScreensSimOptions& o) { record("sim", stepfight::replay::SimSettings(o)); };
    const int code = stepfight::sim::RunCommand(simArgs);
    recorder.reset();
    return code;
  }
  if (*ragdollCmd) return stepfight::RunRagdollDemo(ragdoll);
  if (*accountCommand) {
    account.command = accountCommand->remaining();
    return AfterSaving(stepfight::RunAccountConsole(account));
  }
  if (!headless && runsOpt->count() == 0) {
    if (auto wh = stepfight::desktop::ParseSize(size)) window.window.width = wh->x, window.window.height = wh->y;
    if (cli.count("--frames")) window.frames = frames;
    window.stats = stats;
    std::string whyNot;
    // The bot at the controls: the game host and the bot, shown in the window.
    struct Watched : stepfight::desktop::WindowGame {
      explicit Watched(const stepfight::AutoplayOptions& o) : bot(host, o) {}
      stepfight::GameHost host;
      stepfight::AutoplayBot bot;
      engine::App& App() override { return host.App(); }
      void Step(float) override {
        bot.Act();
        host.Step();
      }
    };
    auto code = watchBot ? stepfight::desktop::RunInWindow(
                               window,
                               [&]() -> std::unique_ptr<stepfight::desktop::WindowGame> {
                                 record("window", {{"autoplay", true}, {"size", {{"width", window.window.width}, {"height", window.window.height}}}});
                                 auto game = std::make_unique<Watched>(autoplay);
                                 if (game->host.Boot()) return game;
                                 engine::log::Error("autoplay: the scene \"Level\" cannot be loaded");
                                 return nullptr;
                               },
                               &whyNot)
                         : stepfight::desktop::RunInWindow(
                               window,
                               [&](engine::App& app) {
                                 record("window", {{"size", {{"width", window.window.width}, {"height", window.window.height}}}});
                                 stepfight::SetUpStartScene(app);
                               },
                               &whyNot);
    recorder.reset();
    if (code) return AfterSaving(*code);
    engine::log::Info("no window (" + whyNot + "); running headless");
  }
  // Headless: the bot plays the game, unless only --frames asks for the short engine demo.
  if (runsOpt->count() > 0 || !cli.count("--frames")) {
    autoplay.dt = dt;
    autoplay.stats = stats;
    record("headless", {{"dt", dt}, {"runs", autoplay.runs}, {"reaction", autoplay.reaction}});
    const int code = stepfight::RunAutoplay(autoplay, std::cout);
    recorder.reset();
    return AfterSaving(code);
  }
  return AfterSaving(stepfight::RunHeadlessDemo(frames, dt, stats));
}
