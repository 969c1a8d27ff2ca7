/*
 * Finds the program's asset folders from the executable's location and checks, before a mode
 * starts, that the essential game files can be resolved. The checks go from general to specific, a
 * root folder, then the tables, then the root layout, and the first failure is the one reported
 * through CannotStart.
 */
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
  // An empty folder would turn the path below into one relative to the working directory.
  if (exeDir.empty()) return {};
#ifdef SF_INSTALLED_ASSETS
  const std::filesystem::path installed = exeDir / SF_INSTALLED_ASSETS;
#else
  const std::filesystem::path installed = exeDir / "../share/stepfight/assets";
#endif
  // The ".." is folded by text alone: /opt/bin/../share/stepfight/assets becomes
  // /opt/share/stepfight/assets.
  if (std::filesystem::is_directory(installed, ec)) return {installed.lexically_normal()};
#if defined(SF_PROGRAM_BUILD_DIR) && defined(SF_BUILD_ASSET_ROOTS)
  // Only the program in its own build folder uses the build's paths: a copy elsewhere does not.
  if (std::filesystem::equivalent(exeDir, SF_PROGRAM_BUILD_DIR, ec)) return engine::Resources::SplitRoots(SF_BUILD_ASSET_ROOTS);
#endif
  return {};
}

int CheckGameAssets() {
  const auto& roots = engine::Resources::Roots();
  bool anyRoot = false;
  std::error_code ec;
  for (const auto& root : roots) anyRoot = anyRoot || std::filesystem::is_directory(root, ec);
  if (!anyRoot) return CannotStart("no asset root (looked in " + ShowRoots(roots) + "; set --assets or SF_ASSETS)");
  // Both game types read this table; the level tables are made with it.
  if (!engine::Resources::Resolve("Pack/ExcelData/Mat_Map", {".bytes"})) {
    return CannotStart("no level tables under the asset roots " + ShowRoots(roots) +
                       " (Pack/ExcelData/*.bytes are made by building the sf_table_files target)");
  }
  if (!engine::Resources::Resolve("Prefabs/UI/UIRoot", {".json"})) {
    return CannotStart("the root layout Prefabs/UI/UIRoot does not load: not found under the asset roots " +
                       ShowRoots(roots));
  }
  return 0;
}

int CannotStart(std::string_view reason) {
  const std::string line = "cannot start: " + std::string(reason);
  // Console logging goes off first so the reason is not shown twice, and this function does not
  // turn it back on.
  engine::log::SetConsoleEnabled(false);
  engine::log::Error(line);
  std::cerr << "stepfight: " << line << std::endl;
  return 1;
}

std::string ShowRoots(const std::vector<std::filesystem::path>& roots) {
  std::string out;
  for (const auto& root : roots) {
    if (!out.empty()) out += ':';
    out += root.string();
  }
  return out.empty() ? "none" : out;
}

}  // namespace stepfight
