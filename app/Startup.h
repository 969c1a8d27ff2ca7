#pragma once
// What the program needs before it can start: its asset roots, found relative to the
// executable so that an installed tree works wherever it is put.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace stepfight {

// The folder of the running executable (empty when it cannot be told).
std::filesystem::path ExecutableDir();

// Asset roots for a program in `exeDir`: "<exeDir>/../share/stepfight/assets" (as installed)
// when that folder exists; else, for the program in its build folder, the build's assets then
// the authored ones; else none.
std::vector<std::filesystem::path> DefaultAssetRoots(const std::filesystem::path& exeDir);

// Says in one line on stderr (and in the log) why the program cannot do its job, and returns
// the exit code for that (1).
int CannotStart(std::string_view reason);

// Before any mode that plays the game's content starts (window, autoplay, demo, sim, ragdoll):
// an asset root that exists, the built level tables and the root layout below it (the whole
// content is checked next, ContentCheck.h). Returns 0, or CannotStart's code after its line.
int CheckGameAssets();

// The roots as one text for messages ("a:b", or "none").
std::string ShowRoots(const std::vector<std::filesystem::path>& roots);

}  // namespace stepfight
