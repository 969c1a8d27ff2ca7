// Program entry: command-line flags, then the front end. Until the game lands, the
// headless runner plays a small engine demo and prints what happened.
#include "app/CliFlags.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/HeadlessDemo.h"
#include "app/Startup.h"
#include "engine/core/Log.h"
#include "engine/device/Companions.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/core/Resources.h"
#include "engine/store/Prefs.h"
#include "screens/ScreenTypes.h"
#include "sdk/account/Encrypter.h"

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
  if (const int code = stepfight::ParseCommandLine(cli, argc, argv); code >= 0) return code;

  if (!prefsFile.empty()) engine::Prefs::Open(prefsFile);
  // Asset roots: the flag, else $SF_ASSETS, else found from where the program is.
  if (!assetRoots.empty()) {
    engine::Resources::SetRoots(engine::Resources::SplitRoots(assetRoots));
  } else if (const char* env = std::getenv("SF_ASSETS"); !env || !*env) {
    engine::Resources::SetRoots(stepfight::DefaultAssetRoots(stepfight::ExecutableDir()));
  }
  engine::log::Info("assets: " + stepfight::ShowRoots(engine::Resources::Roots()));
  // Layouts and scenes name these component types, so they are known before anything loads.
  RegisterScreenTypes();
  // The desktop stands in for the phone's runtime and the maker's helper classes.
  using com::qarn::sdk::Encrypter;
  engine::RegisterDesktopRuntime();
  engine::RegisterDesktopCompanions(Encrypter::FormatByte(Encrypter::ENCRYPT_KEY),
                                    Encrypter::FormatByte(Encrypter::ENORYPT_KEY));
  return stepfight::RunHeadlessDemo(frames, dt);
}
