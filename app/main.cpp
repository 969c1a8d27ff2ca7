// Program entry: command-line flags, then the front end. Until the game lands, the
// headless runner plays a small engine demo and prints what happened.
#include "app/CliFlags.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/AccountConsole.h"
#include "app/HeadlessDemo.h"
#include "app/Startup.h"
#include "app/StartScene.h"
#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/DesktopRun.h"
#include "app/sim/SimCli.h"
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
  accountCommand->add_option("--server", account.server, "account server base address (https://127.0.0.1:8443/ums/)");
  accountCommand->add_option("--ca-file", account.caFile, "certificate authorities to trust (the dev server's ca.pem)");
  accountCommand->add_flag("--verbose", account.verbose, "the SDK's verbose log lines");
  accountCommand->prefix_command();
  // The window (when a display is there): see README "Playing in a window".
  bool headless = false;
  stepfight::desktop::RunOptions window;
  std::string size;
  cli.add_flag("--headless", headless, "run without a window even when a display is there");
  cli.add_flag("--fullscreen", window.window.fullscreen, "open the window fullscreen (F11 switches)");
  cli.add_option("--size", size, "window size WxH in screen points (default 540x960)")
      ->check([](const std::string& v) { return stepfight::desktop::ParseSize(v) ? "" : "expected WxH, e.g. 540x960"; });
  cli.add_option("--screenshot", window.screenshot, "save the window's last frame to this PNG (use with --frames)");
  stepfight::RagdollDemoOptions ragdoll;
  CLI::App* ragdollCmd = cli.add_subcommand("ragdoll", "the active ragdoll: stands, follows its animation, is pushed over");
  ragdollCmd->add_option("--seconds", ragdoll.seconds, "game seconds to run")->check(CLI::PositiveNumber);
  ragdollCmd->add_option("--dt", ragdoll.dt, "seconds per frame")->check(CLI::PositiveNumber);
  ragdollCmd->add_option("--push-at", ragdoll.pushAt, "game second of the death push")->check(CLI::NonNegativeNumber);
  ragdollCmd->add_flag("--window", ragdoll.window, "draw it in a window");
  ragdollCmd->add_option("--screenshot", ragdoll.screenshot, "with --window: save the last frame as PNG");
  // Headless: the autoplay bot plays the real game (JSON lines on stdout; README "Headless autoplay").
  stepfight::AutoplayOptions autoplay;
  auto* runsOpt = cli.add_option("--runs", autoplay.runs, "runs the headless bot plays")->check(CLI::PositiveNumber);
  cli.add_option("--reaction", autoplay.reaction, "headless bot reaction time in seconds")->check(CLI::NonNegativeNumber);
  stepfight::sim::CliArgs simArgs;
  CLI::App* simCmd = stepfight::sim::AddCommand(cli, simArgs);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (simCmd->parsed() && e.get_exit_code() != 0) return stepfight::sim::BadArguments(e.what());
    if (e.get_exit_code() == 0) return cli.exit(e);  // --help and the like
    std::cerr << "stepfight: " << e.what() << std::endl;
    return 2;
  } catch (const stepfight::FlagError& e) {
    std::cerr << "stepfight: " << e.what() << std::endl;
    return 2;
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
  if (simCmd->parsed()) return stepfight::sim::RunCommand(simArgs);
  if (*ragdollCmd) return stepfight::RunRagdollDemo(ragdoll);
  if (*accountCommand) {
    account.command = accountCommand->remaining();
    return AfterSaving(stepfight::RunAccountConsole(account));
  }
  if (const int code = stepfight::CheckGameAssets(); code != 0) return code;
  if (!headless && runsOpt->count() == 0) {
    if (auto wh = stepfight::desktop::ParseSize(size)) window.window.width = wh->x, window.window.height = wh->y;
    if (cli.count("--frames")) window.frames = frames;
    std::string whyNot;
    if (auto code = stepfight::desktop::RunInWindow(window, stepfight::SetUpStartScene, &whyNot)) {
      return AfterSaving(*code);
    }
    engine::log::Info("no window (" + whyNot + "); running headless");
  }
  // Headless: the bot plays the game, unless only --frames asks for the short engine demo.
  if (runsOpt->count() > 0 || !cli.count("--frames")) {
    autoplay.dt = dt;
    return AfterSaving(stepfight::RunAutoplay(autoplay, std::cout));
  }
  return AfterSaving(stepfight::RunHeadlessDemo(frames, dt));
}
