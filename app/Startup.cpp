#include "app/Startup.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace stepfight {

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::vector<std::filesystem::path> DefaultAssetRoots(const std::filesystem::path& exeDir) {
  std::error_code ec;
  if (exeDir.empty()) return {};
#ifdef SF_INSTALLED_ASSETS
  const std::filesystem::path installed = exeDir / SF_INSTALLED_ASSETS;
#else
  const std::filesystem::path installed = exeDir / "../share/stepfight/assets";
#endif
  if (std::filesystem::is_directory(installed, ec)) return {installed.lexically_normal()};
#if defined(SF_PROGRAM_BUILD_DIR) && defined(SF_BUILD_ASSET_ROOTS)
  // Only the program in its own build folder uses the build's paths: a copy elsewhere does not.
  if (std::filesystem::equivalent(exeDir, SF_PROGRAM_BUILD_DIR, ec)) return engine::Resources::SplitRoots(SF_BUILD_ASSET_ROOTS);
#endif
  return {};
}

int CannotStart(std::string_view reason) {
  const std::string line = "cannot start: " + std::string(reason);
  engine::log::SetConsoleEnabled(false);
  engine::log::Error(line);
  std::cerr << "stepfight: " << line << std::endl;
  return 1;
}

std::string ShowRoots(const std::vector<std::filesystem::path>& roots) {
  std::string out;
  for (const auto& root : roots) out += (out.empty() ? "" : ":") + root.string();
  return out.empty() ? "none" : out;
}

}  // namespace stepfight
